#include "platform/ChildProcess.h"

#include "platform/ChildReap.h"
#include "platform/ChildSpawn.h"
#include "platform/ChildStreams.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// How often the stop flag is looked at while the child is silent.
constexpr int kPollMs = 100;

using TClock = std::chrono::steady_clock;
using TEnd = TChildResult::TEnd;

int WaitMsBefore(TClock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return static_cast<int>(std::max<long long>(0, std::min<long long>(kPollMs, left)));
}

// Why the child must be killed now; Exited while it may run on.
TEnd OverrunOf(const TChildLimits& limits, TClock::time_point deadline, size_t outBytes)
{
    if (limits.Stop && *limits.Stop)
        return TEnd::Stopped;
    if (TClock::now() >= deadline)
        return TEnd::TimedOut;
    if (outBytes > limits.MaxOutBytes)
        return TEnd::TooMuchOutput;
    return TEnd::Exited;
}

// Pumps the child's streams until it ends or overruns its limits; how it ended goes into
// result.
void Supervise(TSpawnedChild& child, const TChildLimits& limits, TChildResult& result)
{
    const TClock::time_point deadline =
        TClock::now() + std::chrono::milliseconds(limits.TimeLimitMs);
    for (;;) {
        PumpChildStreams(child.Streams, result.Out, result.Err, WaitMsBefore(deadline));
        KeepTail(result.Err, limits.KeptErrBytes);
        const TEnd killedFor = OverrunOf(limits, deadline, result.Out.size());
        if (killedFor != TEnd::Exited) {
            KillAndReap(child.Pid);
            result.End = killedFor;
            return;
        }
        TChildExit exit;
        if (ReapIfEnded(child.Pid, exit)) {
            result.End = exit.Exited ? TEnd::Exited : TEnd::Signalled;
            result.Status = exit.Status;
            // What it wrote before it ended is still in the pipes.
            DrainChildStreams(child.Streams, result.Out, result.Err, limits.MaxOutBytes);
            return;
        }
    }
}

}  // namespace

TChildResult RunChild(const std::vector<std::string>& argv, const TChildLimits& limits)
{
    TChildResult result;
    TSpawnedChild child;
    if (!SpawnChild(argv, child, result.Reason))
        return result;
    Supervise(child, limits, result);
    // Nothing it started outlives it.
    KillGroup(child.Pid);
    CloseChildStreams(child.Streams);
    if (result.Err.size() > limits.KeptErrBytes)
        result.Err.erase(0, result.Err.size() - limits.KeptErrBytes);
    return result;
}

std::string ChildEndText(const TChildResult& result)
{
    switch (result.End) {
    case TChildResult::TEnd::Exited:
        return "exit status " + std::to_string(result.Status);
    case TChildResult::TEnd::Signalled:
        return std::string("killed by signal ") + std::to_string(result.Status) + " (" +
               strsignal(result.Status) + ")";
    case TChildResult::TEnd::TimedOut:
        return "over its time limit, killed";
    case TChildResult::TEnd::Stopped:
        return "stopped";
    case TChildResult::TEnd::TooMuchOutput:
        return "too much output, killed";
    case TChildResult::TEnd::NotStarted:
        return "could not start: " + result.Reason;
    }
    return {};
}
