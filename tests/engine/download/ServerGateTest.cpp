#include "engine/download/ServerGate.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using TClock = TServerGate::TClock;

constexpr auto kAnswer = milliseconds(100);

// Lets one request in and out with the given signal, a second after the previous one.
void Answer(TServerGate& gate, TServerSignal signal, TClock::time_point& now,
            TClock::duration answerTime = kAnswer)
{
    now += seconds(1);
    gate.Enter();
    gate.Leave(signal, answerTime, now);
}

TEST(ServerGate, OpensOnGoodAnswersUpToItsCeiling)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    EXPECT_EQ(gate.Window(), 16);
    for (int i = 0; i < 16; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 32);  // one more per good answer while it starts
    for (int i = 0; i < 500; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 100);
}

TEST(ServerGate, HalvesOnBusySignalsDownToOne)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Busy, now);
    EXPECT_EQ(gate.Window(), 8);
    for (int i = 0; i < 10; ++i)
        Answer(gate, TServerSignal::Busy, now);
    EXPECT_EQ(gate.Window(), 1);
    Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 2);
}

TEST(ServerGate, AfterClosingGrowsSlowly)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Busy, now);
    ASSERT_EQ(gate.Window(), 8);
    for (int i = 0; i < 10; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 9);  // about one per window of good answers
}

TEST(ServerGate, OneWindowOfBusyAnswersClosesItOnce)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Good, now);
    for (int i = 0; i < 5; ++i) {
        gate.Enter();
        gate.Leave(TServerSignal::Busy, kAnswer, now + milliseconds(i));
    }
    EXPECT_EQ(gate.Window(), 8);
}

// A server that holds at most 32 requests at once turns the rest of a crowd of 40 away at
// once (503 in a millisecond); the gate settles on what it took and probes above it slowly.
TEST(ServerGate, AFullServerSetsTheWindowToTheRequestsItHeld)
{
    TServerGate gate(64, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Good, now);
    for (int i = 0; i < 40; ++i)
        gate.Enter();
    for (int i = 0; i < 8; ++i)
        gate.Leave(TServerSignal::Full, milliseconds(1), now + milliseconds(i));
    EXPECT_EQ(gate.Window(), 32);
    EXPECT_FALSE(gate.CanEnter(now + milliseconds(50)));  // full until one leaves
    gate.Leave(TServerSignal::Good, kAnswer, now + kAnswer);
    EXPECT_TRUE(gate.CanEnter(now + kAnswer));  // and no hold once one has
    gate.Enter();
    for (int i = 0; i < 32; ++i)
        gate.Leave(TServerSignal::Good, kAnswer, now + kAnswer);
    EXPECT_EQ(gate.Window(), 32);  // a quarter of a place per window above the limit
    for (int i = 0; i < 32 * 4; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 33);
}

// A 503 that took as long as a served answer is a busy server, not a full one.
TEST(ServerGate, ASlow503HalvesLikeAnyBusyAnswer)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Good, now);
    ASSERT_EQ(gate.Window(), 17);
    for (int i = 0; i < 16; ++i)
        gate.Enter();
    Answer(gate, TServerSignal::Full, now, kAnswer);
    EXPECT_EQ(gate.Window(), 8);
}

TEST(ServerGate, ClosesWhenAnswersSlowDown)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    for (int i = 0; i < 4; ++i)
        Answer(gate, TServerSignal::Good, now);
    ASSERT_EQ(gate.Window(), 20);
    for (int i = 0; i < 20; ++i)
        Answer(gate, TServerSignal::Good, now, seconds(2));
    EXPECT_LT(gate.Window(), 20);
    EXPECT_GE(gate.Window(), 1);
}

TEST(ServerGate, NeutralAnswersChangeNothing)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    for (int i = 0; i < 10; ++i)
        Answer(gate, TServerSignal::Neutral, now);
    EXPECT_EQ(gate.Window(), 16);
    EXPECT_FALSE(gate.HasAnswered());
}

TEST(ServerGate, JustClosedOnlyForAServerThatAnswered)
{
    auto now = TClock::now();
    TServerGate dead(16, 100);
    Answer(dead, TServerSignal::Busy, now);
    EXPECT_FALSE(dead.ClosedRecently(now));

    TServerGate alive(16, 100);
    Answer(alive, TServerSignal::Good, now);
    EXPECT_FALSE(alive.ClosedRecently(now));
    Answer(alive, TServerSignal::Busy, now);
    EXPECT_TRUE(alive.ClosedRecently(now + milliseconds(100)));
    EXPECT_FALSE(alive.ClosedRecently(now + seconds(5)));
}

// Refusals close the gate, yet only a 503 or 429 counts as "just closed": a server that
// refuses for good is not taken for a busy one forever.
TEST(ServerGate, RefusalsDoNotKeepTheGateJustClosed)
{
    auto now = TClock::now();
    TServerGate gate(16, 100);
    Answer(gate, TServerSignal::Good, now);
    for (int i = 0; i < 5; ++i) {
        now += milliseconds(400);
        gate.Enter();
        gate.Leave(TServerSignal::Refused, kAnswer, now);
    }
    EXPECT_EQ(gate.Window(), 1);
    EXPECT_FALSE(gate.ClosedRecently(now));

    Answer(gate, TServerSignal::Busy, now);
    EXPECT_TRUE(gate.ClosedRecently(now));
    now += milliseconds(900);
    gate.Enter();
    gate.Leave(TServerSignal::Refused, kAnswer, now);
    EXPECT_FALSE(gate.ClosedRecently(now + milliseconds(200)));
}

TEST(ServerGate, LetsInUpToItsWindow)
{
    TServerGate gate(2, 100);
    const auto now = TClock::now();
    EXPECT_TRUE(gate.CanEnter(now));
    gate.Enter();
    gate.Enter();
    EXPECT_FALSE(gate.CanEnter(now));
    gate.Leave(TServerSignal::Neutral, kAnswer, now);
    EXPECT_TRUE(gate.CanEnter(now));
}

TEST(ServerGate, HoldsForAboutOneAnswerTimeAfterABusyAnswer)
{
    TServerGate gate(16, 100);
    auto now = TClock::now();
    Answer(gate, TServerSignal::Good, now, milliseconds(200));
    Answer(gate, TServerSignal::Busy, now);
    EXPECT_FALSE(gate.CanEnter(now + milliseconds(100)));
    EXPECT_TRUE(gate.CanEnter(now + milliseconds(201)));
}

}  // namespace

namespace {

// A connect that took TCP's back-off for a dropped SYN, far beyond the usual answer, says
// the server's listen queue is full; a slow connect to a server that is slow anyway does not.
TEST(ServerGate, AConnectSlowedByADroppedSynClosesTheGate)
{
    const struct {
        const char* name;
        milliseconds usualAnswer;
        milliseconds connect;
        int window;  // after the answer that came over the new connection
    } cases[] = {
        {"fast server, dropped SYN", milliseconds(20), milliseconds(1020), 9},
        {"fast server, quick connect", milliseconds(20), milliseconds(5), 20},
        {"slow server, slow connect", milliseconds(800), milliseconds(1020), 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TServerGate gate(16, 100);
        auto now = TClock::now();
        for (int i = 0; i < 3; ++i)
            Answer(gate, TServerSignal::Good, now, c.usualAnswer);
        ASSERT_EQ(gate.Window(), 19);
        now += seconds(1);
        gate.Enter();
        gate.Leave(TServerSignal::Good, c.usualAnswer + c.connect, now, c.connect);
        EXPECT_EQ(gate.Window(), c.window);
    }
}

// HTTP/2 raises the ceiling; a window still opening goes on opening up to the new one.
TEST(ServerGate, ARaisedCeilingLetsTheWindowOpenFurther)
{
    TServerGate gate(8, 8);
    auto now = TClock::now();
    for (int i = 0; i < 10; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 8);
    gate.RaiseMaxWindow(200);
    for (int i = 0; i < 100; ++i)
        Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 108);
    gate.RaiseMaxWindow(50);  // never lowers
    Answer(gate, TServerSignal::Good, now);
    EXPECT_EQ(gate.Window(), 109);
}

}  // namespace

// Learning that a server speaks HTTP/2 opens a window still in its first opening at once to
// one connection's streams; a window that has closed since grows back as usual.
TEST(ServerGate, HttpTwoOpensAFirstOpeningWindowAtOnce)
{
    TServerGate opening(4, 8);
    auto now = TClock::now();
    Answer(opening, TServerSignal::Good, now);
    opening.RaiseMaxWindow(228, 100);
    EXPECT_EQ(opening.Window(), 100);

    TServerGate closed(4, 8);
    Answer(closed, TServerSignal::Good, now);
    Answer(closed, TServerSignal::Busy, now);
    const int before = closed.Window();
    closed.RaiseMaxWindow(228, 100);
    EXPECT_EQ(closed.Window(), before);
}

// A server whose new connections stand quickly gets a connect limit well below TCP's
// one-second resend of a dropped SYN; one not yet measured, or too far away, gets none.
// Connections kept alive say nothing of it.
TEST(ServerGate, QuickConnectLimitFollowsTheUsualConnect)
{
    const struct {
        const char* name;
        int connects;
        microseconds connect;
        int limitMs;
    } cases[] = {
        {"not measured", 0, microseconds(0), 0},
        {"one connect", 1, microseconds(300), 0},
        {"local server", 3, microseconds(300), 300},
        {"80 ms away", 3, milliseconds(80), 480},
        {"150 ms away", 3, milliseconds(150), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TServerGate gate(4, 8);
        auto now = TClock::now();
        for (int i = 0; i < c.connects; ++i) {
            gate.Enter();
            gate.Leave(TServerSignal::Good, milliseconds(20) + c.connect, now, c.connect);
            gate.Enter();
            gate.Leave(TServerSignal::Good, milliseconds(20), now);  // kept alive
        }
        EXPECT_EQ(gate.QuickConnectLimitMs(), c.limitMs);
    }
}
