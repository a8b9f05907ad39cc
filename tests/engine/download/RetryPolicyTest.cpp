#include "engine/download/RetryPolicy.h"

#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using TAction = TNextTry::TAction;
using TKind = TFetchOutcome::TKind;
using std::chrono::milliseconds;
using std::chrono::seconds;

const auto kNow = std::chrono::steady_clock::time_point() + std::chrono::hours(1);

// The build's values, written out so that a change of them shows here and not as a riddle.
TSettings Rules()
{
    TSettings settings;
    settings.Requests.Attempts = 3;
    settings.Timings.RetryPauseMs = 3000;
    settings.Download.BusyPatienceAnswers = 20;
    settings.Download.BusyPatienceMs = 600000;
    settings.Download.RetryAfterCapMs = 60000;
    settings.Download.BackOffFirstMs = 250;
    settings.Download.BackOffMaxMs = 8000;
    return settings;
}

TFetchOutcome Outcome(TKind kind, int status = 0, int retryAfterSeconds = -1,
                      bool connectTimedOut = false)
{
    TFetchOutcome outcome;
    outcome.kind = kind;
    outcome.status = status;
    outcome.retryAfterSeconds = retryAfterSeconds;
    outcome.connectTimedOut = connectTimedOut;
    return outcome;
}

// A picture's tries so far at its address, its first busy answer that long ago.
TRetryState Tried(int failedAttempts, int busyAnswers, milliseconds sinceFirstBusy)
{
    TRetryState state;
    state.failedAttempts = failedAttempts;
    state.busyAnswers = busyAnswers;
    state.firstBusy = kNow - sinceFirstBusy;
    return state;
}

// Names in the enums' order, so that a failure reads as words.
std::string ActionName(TAction action)
{
    static const char* const names[] = {"report", "ask now", "wait", "give up"};
    return names[static_cast<int>(action)];
}

std::string SignalName(TServerSignal signal)
{
    static const char* const names[] = {"good", "busy", "full", "refused", "neutral"};
    return names[static_cast<int>(signal)];
}

std::string ReasonName(TGiveUpReason reason)
{
    static const char* const names[] = {"failure", "interrupted", "run cap reached"};
    return names[static_cast<int>(reason)];
}

// One attempt's outcome read as the task reads it: judged, then the next try chosen.
TEST(RetryPolicy, OneAttemptsOutcomeDecidesTheNextTry)
{
    struct TCase {
        const char* what;
        TFetchOutcome outcome;
        TAttemptContext context;
        TRetryState before;
        bool cancelled;
        bool writeCapReached;
        TServerSignal signal;
        TAction action;
        int waitMs;            // of a wait
        TGiveUpReason reason;  // of a give-up
    };
    TAttemptContext plain;
    TAttemptContext quick;
    quick.quickConnect = true;
    TAttemptContext answered;
    answered.serverAnswered = true;
    TAttemptContext shedding = answered;
    shedding.serverClosedRecently = true;
    TAttemptContext stopped;
    stopped.cancelled = true;
    const TRetryState fresh;
    const TRetryState lastAttempt = Tried(2, 0, seconds(0));
    const TRetryState busyThrice = Tried(0, 3, seconds(5));
    const TRetryState busyLong = Tried(0, 10, seconds(60));
    const TRetryState busyToTheEnd = Tried(0, 19, seconds(60));
    const TRetryState busyTenMinutes = Tried(0, 1, milliseconds(600000));
    const auto failure = TGiveUpReason::Failure;
    // Every wait below is drawn with a jitter of 0.5: three quarters of a back-off, or the
    // server's Retry-After and half of the first back-off.
    const TCase cases[] = {
        {"a whole answer", Outcome(TKind::Whole, 200), plain, fresh, false, false,
         TServerSignal::Good, TAction::Report, 0, failure},
        {"404 is the same when asked again", Outcome(TKind::Permanent, 404), plain, fresh, false,
         false, TServerSignal::Neutral, TAction::GiveUp, 0, failure},
        {"429 without Retry-After: the first back-off", Outcome(TKind::BusyStatus, 429), plain,
         fresh, false, false, TServerSignal::Busy, TAction::Wait, 187, failure},
        {"503 with Retry-After: its wait", Outcome(TKind::BusyStatus, 503, 5), plain, fresh, false,
         false, TServerSignal::Full, TAction::Wait, 5125, failure},
        {"Retry-After of an hour: the cap", Outcome(TKind::BusyStatus, 429, 3600), plain, fresh,
         false, false, TServerSignal::Busy, TAction::Wait, 60125, failure},
        {"Retry-After of 0: at once, spread", Outcome(TKind::BusyStatus, 503, 0), plain, fresh,
         false, false, TServerSignal::Full, TAction::Wait, 125, failure},
        {"the fourth busy answer: doubled thrice", Outcome(TKind::BusyStatus, 429), plain,
         busyThrice, false, false, TServerSignal::Busy, TAction::Wait, 1500, failure},
        {"many busy answers: the longest back-off", Outcome(TKind::BusyStatus, 429), plain,
         busyLong, false, false, TServerSignal::Busy, TAction::Wait, 6000, failure},
        {"the last busy answer waited through", Outcome(TKind::BusyStatus, 503, 1), plain,
         busyToTheEnd, false, false, TServerSignal::Full, TAction::GiveUp, 0, failure},
        {"busy for ten minutes", Outcome(TKind::BusyStatus, 429), plain, busyTenMinutes, false,
         false, TServerSignal::Busy, TAction::GiveUp, 0, failure},
        {"refused by a server that never answered", Outcome(TKind::ConnectFailure), plain, fresh,
         false, false, TServerSignal::Neutral, TAction::Wait, 3000, failure},
        {"refused by a server that answered", Outcome(TKind::ConnectFailure), answered, fresh,
         false, false, TServerSignal::Refused, TAction::Wait, 3000, failure},
        {"refused by a server closing of late", Outcome(TKind::ConnectFailure), shedding, fresh,
         false, false, TServerSignal::Refused, TAction::Wait, 187, failure},
        {"a connect given up early", Outcome(TKind::ConnectFailure, 0, -1, true), quick, fresh,
         false, false, TServerSignal::Refused, TAction::AskNow, 0, failure},
        {"a connect time-out at the usual limit", Outcome(TKind::ConnectFailure, 0, -1, true),
         plain, fresh, false, false, TServerSignal::Neutral, TAction::Wait, 3000, failure},
        {"a read time-out", Outcome(TKind::Failed), plain, fresh, false, false,
         TServerSignal::Neutral, TAction::Wait, 3000, failure},
        {"a 500", Outcome(TKind::Failed, 500), answered, fresh, false, false,
         TServerSignal::Neutral, TAction::Wait, 3000, failure},
        {"the last attempt fails", Outcome(TKind::Failed), plain, lastAttempt, false, false,
         TServerSignal::Neutral, TAction::GiveUp, 0, failure},
        {"a failure once the run's cap is reached", Outcome(TKind::Failed), plain, fresh, false,
         true, TServerSignal::Neutral, TAction::GiveUp, 0, failure},
        {"stopped by the user", Outcome(TKind::Stopped), stopped, fresh, true, false,
         TServerSignal::Neutral, TAction::GiveUp, 0, TGiveUpReason::Interrupted},
        {"stopped by the run's cap", Outcome(TKind::Stopped), stopped, fresh, true, true,
         TServerSignal::Neutral, TAction::GiveUp, 0, TGiveUpReason::RunCapReached},
        {"a read failure of a stopped run", Outcome(TKind::Failed), stopped, fresh, true, false,
         TServerSignal::Neutral, TAction::GiveUp, 0, TGiveUpReason::Interrupted},
        {"404 after the stop", Outcome(TKind::Permanent, 404), stopped, fresh, true, false,
         TServerSignal::Neutral, TAction::GiveUp, 0, TGiveUpReason::Interrupted},
    };
    const TSettings settings = Rules();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TFetchJudgement judged = JudgeFetch(c.outcome, c.context, settings);
        EXPECT_EQ(SignalName(judged.signal), SignalName(c.signal));
        TRetryMoment moment;
        moment.now = kNow;
        moment.jitter = 0.5;
        moment.cancelled = c.cancelled;
        moment.writeCapReached = c.writeCapReached;
        const TNextTry next = NextTry(judged, c.before, moment, settings);
        EXPECT_EQ(ActionName(next.action), ActionName(c.action));
        if (c.action == TAction::Wait) {
            EXPECT_EQ(next.waitMs, c.waitMs);
        }
        if (c.action == TAction::GiveUp) {
            EXPECT_EQ(ReasonName(next.reason), ReasonName(c.reason));
        }
    }
}

// What the body alone decided comes to the policy without an answer to read.
TEST(RetryPolicy, WhatTheBodyDecidedEndsOrRetriesTheAddress)
{
    const struct {
        const char* what;
        TAttemptResult result;
        TAction action;
    } cases[] = {
        {"turned away by the rules", TAttemptResult::Skipped, TAction::Report},
        {"no picture", TAttemptResult::Final, TAction::GiveUp},
        {"the file could not be written", TAttemptResult::Failed, TAction::Wait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFetchJudgement judged;
        judged.result = c.result;
        judged.signal = TServerSignal::Good;
        TRetryMoment moment;
        moment.now = kNow;
        EXPECT_EQ(ActionName(NextTry(judged, TRetryState{}, moment, Rules()).action),
                  ActionName(c.action));
    }
}

// The same answer again and again, each attempt after the wait the one before was given,
// till the policy waits no more: the waits, and the try it ended with.
struct TWalk {
    std::vector<int> waits;
    TNextTry last;
};

TWalk AskUntilDone(const TFetchOutcome& outcome, const TSettings& settings, double jitter = 0)
{
    TWalk walk;
    TRetryMoment moment;
    moment.now = kNow;
    moment.jitter = jitter;
    for (;;) {
        const TFetchJudgement judged = JudgeFetch(outcome, TAttemptContext{}, settings);
        walk.last = NextTry(judged, walk.last.state, moment, settings);
        if (walk.last.action != TAction::Wait || walk.waits.size() >= 100)
            return walk;
        walk.waits.push_back(walk.last.waitMs);
        moment.now += milliseconds(walk.last.waitMs);
    }
}

// The state each answer hands on: a picture is asked Attempts times, never more, and a run
// that allows none still asks once.
TEST(RetryPolicy, FailuresOfTheMomentAreAskedAgainUpToTheAttempts)
{
    for (const int attempts : {0, 1, 3, 5}) {
        SCOPED_TRACE("attempts " + std::to_string(attempts));
        TSettings settings = Rules();
        settings.Requests.Attempts = attempts;
        const TWalk walk = AskUntilDone(Outcome(TKind::Failed), settings);
        EXPECT_EQ(walk.waits.size() + 1, static_cast<size_t>(std::max(1, attempts)));
        EXPECT_EQ(ActionName(walk.last.action), "give up");
        EXPECT_EQ(ReasonName(walk.last.reason), "failure");
    }
}

// A busy server's back-off doubles with each of the picture's busy answers, stays within its
// bounds at either end of the jitter, and runs out by count or by time, whichever first.
TEST(RetryPolicy, BusyAnswersBackOffDoublingTillPatienceRunsOut)
{
    const TSettings settings = Rules();
    const struct {
        const char* what;
        double jitter;
        std::vector<int> waits;
    } cases[] = {
        {"no jitter: half of each",
         0.0,
         {125, 250, 500, 1000, 2000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000,
          4000, 4000, 4000, 4000}},
        {"three quarters of the jitter",
         0.75,
         {218, 437, 875, 1750, 3500, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000,
          7000, 7000, 7000, 7000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TWalk walk = AskUntilDone(Outcome(TKind::BusyStatus, 429), settings, c.jitter);
        EXPECT_EQ(walk.waits, c.waits);
        EXPECT_EQ(ActionName(walk.last.action), "give up");
        EXPECT_EQ(walk.last.state.busyAnswers, settings.Download.BusyPatienceAnswers);
    }

    // Long Retry-After waits use up the time before the count: ten minutes from the first.
    const TWalk walk = AskUntilDone(Outcome(TKind::BusyStatus, 503, 3600), settings);
    EXPECT_EQ(walk.waits, std::vector<int>(10, settings.Download.RetryAfterCapMs));
    EXPECT_EQ(ActionName(walk.last.action), "give up");
}

// Early connect give-ups are few a picture; after them a connect time-out is a failure of
// the moment, asked again after the pause.
TEST(RetryPolicy, ConnectsGivenUpEarlyAreCountedDown)
{
    const TSettings settings = Rules();
    TAttemptContext quick;
    TRetryState state;
    TRetryMoment moment;
    moment.now = kNow;
    int atOnce = 0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        quick.quickConnect = state.quickConnectsLeft > 0;
        const TFetchJudgement judged =
            JudgeFetch(Outcome(TKind::ConnectFailure, 0, -1, true), quick, settings);
        const TNextTry next = NextTry(judged, state, moment, settings);
        state = next.state;
        if (next.action == TAction::AskNow)
            ++atOnce;
        else if (next.action != TAction::Wait)
            break;
    }
    EXPECT_EQ(atOnce, 3);
    EXPECT_EQ(state.quickConnectsLeft, 0);
    EXPECT_EQ(state.failedAttempts, settings.Requests.Attempts);
}

}  // namespace
