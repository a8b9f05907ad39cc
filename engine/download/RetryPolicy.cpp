#include "engine/download/RetryPolicy.h"

#include "engine/Settings.h"

#include <algorithm>
#include <cstdint>

namespace {

// ms scaled by a factor between low and 1, drawn by jitter.
int Jittered(int ms, double low, double jitter)
{
    return static_cast<int>(ms * (low + (1.0 - low) * jitter));
}

TNextTry GiveUp(TGiveUpReason reason, const TRetryState& state)
{
    TNextTry next;
    next.reason = reason;
    next.state = state;
    return next;
}

TNextTry Wait(int ms, const TRetryState& state)
{
    TNextTry next;
    next.action = TNextTry::TAction::Wait;
    next.waitMs = ms;
    next.state = state;
    return next;
}

TNextTry AfterBusy(int retryAfterMs, TRetryState state, const TRetryMoment& moment,
                   const TDownloadLimits& limits)
{
    if (state.busyAnswers++ == 0)
        state.firstBusy = moment.now;
    if (state.busyAnswers >= limits.BusyPatienceAnswers ||
        moment.now - state.firstBusy >= std::chrono::milliseconds(limits.BusyPatienceMs))
        return GiveUp(TGiveUpReason::Failure, state);
    if (retryAfterMs >= 0)
        return Wait(retryAfterMs + Jittered(limits.BackOffFirstMs, 0.0, moment.jitter), state);
    // Doubles with this picture's own busy answers: one crowded moment of the server
    // turns many pictures away once each, and none of them should wait long for it.
    const int doublings = std::min(state.busyAnswers - 1, 16);
    const int64_t backOff =
        std::min<int64_t>(int64_t(limits.BackOffFirstMs) << doublings, limits.BackOffMaxMs);
    return Wait(Jittered(static_cast<int>(backOff), 0.5, moment.jitter), state);
}

}  // namespace

TFetchJudgement JudgeFetch(const TFetchOutcome& outcome, const TAttemptContext& context,
                           const TSettings& settings)
{
    using TKind = TFetchOutcome::TKind;
    TFetchJudgement judged;
    switch (outcome.kind) {
    case TKind::Whole:
        judged.result = TAttemptResult::Saved;
        judged.signal = TServerSignal::Good;
        return judged;
    case TKind::BusyStatus:
        judged.result = TAttemptResult::Busy;
        judged.signal = outcome.status == 503 ? TServerSignal::Full : TServerSignal::Busy;
        if (outcome.retryAfterSeconds >= 0)
            judged.retryAfterMs = static_cast<int>(std::min<int64_t>(
                int64_t(outcome.retryAfterSeconds) * 1000, settings.Download.RetryAfterCapMs));
        return judged;
    case TKind::ConnectFailure:
        // A connection far slower than this server's usual: its SYN was dropped by a full
        // listen queue. Asked for afresh at once, a new SYN finds room where TCP's own
        // resend would come a second later.
        if (outcome.connectTimedOut && context.quickConnect) {
            judged.result = TAttemptResult::Reconnect;
            judged.signal = TServerSignal::Refused;
            return judged;
        }
        // A server that has answered and now refuses is shedding load; a dead one is not.
        if (!context.serverAnswered)
            return judged;
        judged.result =
            context.serverClosedRecently ? TAttemptResult::Busy : TAttemptResult::Failed;
        judged.signal = TServerSignal::Refused;
        return judged;
    case TKind::Permanent:
        judged.result = TAttemptResult::Final;
        return judged;
    case TKind::Stopped:
    case TKind::Failed:
        // A 404, a cut body or a full disk says nothing of the server's load.
        judged.result = context.cancelled ? TAttemptResult::Final : TAttemptResult::Failed;
        return judged;
    }
    return judged;
}

TNextTry NextTry(const TFetchJudgement& judged, const TRetryState& state,
                 const TRetryMoment& moment, const TSettings& settings)
{
    TNextTry next;
    next.state = state;
    switch (judged.result) {
    case TAttemptResult::Saved:
    case TAttemptResult::Skipped:
        next.action = TNextTry::TAction::Report;
        return next;
    case TAttemptResult::Busy:
        return AfterBusy(judged.retryAfterMs, state, moment, settings.Download);
    case TAttemptResult::Reconnect:
        --next.state.quickConnectsLeft;
        next.action = TNextTry::TAction::AskNow;
        return next;
    case TAttemptResult::Final:
        if (!moment.cancelled)
            return GiveUp(TGiveUpReason::Failure, state);
        return GiveUp(moment.writeCapReached ? TGiveUpReason::RunCapReached
                                             : TGiveUpReason::Interrupted,
                      state);
    case TAttemptResult::Failed:
        break;
    }
    if (++next.state.failedAttempts >= std::max(1, settings.Requests.Attempts) ||
        moment.writeCapReached)
        return GiveUp(TGiveUpReason::Failure, next.state);
    return Wait(settings.Timings.RetryPauseMs, next.state);
}
