#pragma once

#include "engine/download/PictureFetch.h"
#include "engine/download/ServerGate.h"

#include <chrono>

struct TSettings;

// What one attempt at a picture's address came to, as far as asking again goes.
enum class TAttemptResult {
    Saved,      // the picture is in place
    Skipped,    // whole, yet turned away by the rules or no picture behind a link
    Busy,       // the server asks us to come back later
    Failed,     // a failure of the moment: asked again after a pause
    Final,      // asking this address again would not change the answer
    Reconnect,  // a connect given up early: a new connection is asked for at once
};

// What the policy reads of an attempt beside its outcome.
struct TAttemptContext {
    bool quickConnect = false;          // its connect was to be given up early
    bool serverAnswered = false;        // the server has answered before
    bool serverClosedRecently = false;  // it has closed connections of late
    bool cancelled = false;             // the run has been stopped
};

// What an attempt's answer says of the picture and of the server's load.
struct TFetchJudgement {
    TAttemptResult result = TAttemptResult::Failed;
    TServerSignal signal = TServerSignal::Neutral;
    int retryAfterMs = -1;  // the server's own wait, capped; -1 when it named none
};

// A fetch's outcome read as what the attempt came to; nothing but its arguments is read.
TFetchJudgement JudgeFetch(const TFetchOutcome& outcome, const TAttemptContext& context,
                           const TSettings& settings);

// A picture's tries at its current address; a new address starts afresh.
struct TRetryState {
    int failedAttempts = 0;
    int busyAnswers = 0;
    int quickConnectsLeft = 3;  // new connections given up early
    std::chrono::steady_clock::time_point firstBusy{};
};

// The moment an attempt's end is read in: time is given, never read.
struct TRetryMoment {
    std::chrono::steady_clock::time_point now{};
    double jitter = 0;  // in [0, 1): spreads the returns of tasks turned away together
    bool cancelled = false;
    bool writeCapReached = false;
};

// Why an address is given up: its own failure, or the run's end.
enum class TGiveUpReason { Failure, Interrupted, RunCapReached };

struct TNextTry {
    enum class TAction {
        Report,  // saved or skipped: the picture's end goes to its run
        AskNow,  // the next attempt asks for its place at once
        Wait,    // the next attempt comes after waitMs
        GiveUp,  // this address is done: the chain's next one, or the picture fails
    };
    TAction action = TAction::GiveUp;
    int waitMs = 0;
    TGiveUpReason reason = TGiveUpReason::Failure;
    TRetryState state;  // the tries with this attempt's counted
};

// What follows an attempt, after state's tries at the address and at moment; nothing but
// its arguments is read.
TNextTry NextTry(const TFetchJudgement& judged, const TRetryState& state,
                 const TRetryMoment& moment, const TSettings& settings);
