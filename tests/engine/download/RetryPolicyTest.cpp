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

std::string ActionName(TAction action)
{
    switch (action) {
    case TAction::Report:
        return "report";
    case TAction::AskNow:
        return "ask now";
    case TAction::Wait:
        return "wait";
    case TAction::GiveUp:
        return "give up";
    }
    return "?";
}

std::string SignalName(TServerSignal signal)
{
    switch (signal) {
    case TServerSignal::Good:
        return "good";
    case TServerSignal::Busy:
        return "busy";
    case TServerSignal::Full:
        return "full";
    case TServerSignal::Refused:
        return "refused";
    case TServerSignal::Neutral:
        return "neutral";
    }
    return "?";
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
    TRetryState fresh;
    TRetryState lastAttempt;
    lastAttempt.failedAttempts = 2;
    TRetryState busyThrice;
    busyThrice.busyAnswers = 3;
    busyThrice.firstBusy = kNow - seconds(5);
    TRetryState busyLong;
    busyLong.busyAnswers = 10;
    busyLong.firstBusy = kNow - seconds(60);
    TRetryState busyToTheEnd;
    busyToTheEnd.busyAnswers = 19;
    busyToTheEnd.firstBusy = kNow - seconds(60);
    TRetryState busyTenMinutes;
    busyTenMinutes.busyAnswers = 1;
    busyTenMinutes.firstBusy = kNow - milliseconds(600000);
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
            EXPECT_EQ(static_cast<int>(next.reason), static_cast<int>(c.reason));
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

// The state each answer hands on: a picture is asked Attempts times, never more, and a run
// that allows none still asks once.
TEST(RetryPolicy, FailuresOfTheMomentAreAskedAgainUpToTheAttempts)
{
    for (const int attempts : {0, 1, 3, 5}) {
        SCOPED_TRACE("attempts " + std::to_string(attempts));
        TSettings settings = Rules();
        settings.Requests.Attempts = attempts;
        TRetryState state;
        TRetryMoment moment;
        moment.now = kNow;
        int asked = 1;
        for (;;) {
            const TFetchJudgement judged =
                JudgeFetch(Outcome(TKind::Failed), TAttemptContext{}, settings);
            const TNextTry next = NextTry(judged, state, moment, settings);
            state = next.state;
            if (next.action != TAction::Wait)
                break;
            ++asked;
            ASSERT_LT(asked, 100);
        }
        EXPECT_EQ(asked, std::max(1, attempts));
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
        TRetryState state;
        TRetryMoment moment;
        moment.now = kNow;
        moment.jitter = c.jitter;
        std::vector<int> waits;
        for (;;) {
            const TFetchJudgement judged =
                JudgeFetch(Outcome(TKind::BusyStatus, 429), TAttemptContext{}, settings);
            const TNextTry next = NextTry(judged, state, moment, settings);
            state = next.state;
            if (next.action != TAction::Wait)
                break;
            waits.push_back(next.waitMs);
            moment.now += milliseconds(next.waitMs);
            ASSERT_LT(waits.size(), 100u);
        }
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(state.busyAnswers, settings.Download.BusyPatienceAnswers);
    }

    // Long Retry-After waits use up the time before the count: ten minutes from the first.
    TRetryState state;
    TRetryMoment moment;
    moment.now = kNow;
    int answers = 0;
    for (;;) {
        const TFetchJudgement judged =
            JudgeFetch(Outcome(TKind::BusyStatus, 503, 3600), TAttemptContext{}, settings);
        const TNextTry next = NextTry(judged, state, moment, settings);
        state = next.state;
        ++answers;
        if (next.action != TAction::Wait)
            break;
        EXPECT_EQ(next.waitMs, settings.Download.RetryAfterCapMs);
        moment.now += milliseconds(next.waitMs);
    }
    EXPECT_EQ(answers, 11);
}

// Early connect give-ups are few a picture, and a new address has them all again.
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
