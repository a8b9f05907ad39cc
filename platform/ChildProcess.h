#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Bounds of one child program's run.
struct TChildLimits {
    int TimeLimitMs = 60000;                // then it is killed
    const std::atomic<bool>* Stop = nullptr;  // raised: it is killed at once
    size_t MaxOutBytes = size_t(256) << 20; // more standard output kills it
    size_t KeptErrBytes = 4096;             // the end of its standard error is kept
};

// How one child program's run ended.
struct TChildResult {
    enum class TEnd { Exited, Signalled, TimedOut, Stopped, TooMuchOutput, NotStarted };
    TEnd End = TEnd::NotStarted;
    int Status = 0;  // exit status (Exited) or signal number (Signalled)
    std::string Out;
    std::string Err;    // its last KeptErrBytes
    std::string Reason; // why it did not start

    bool Succeeded() const { return End == TEnd::Exited && Status == 0; }
};

// Runs argv[0] (a path) with argv, the environment of this process, standard input from
// /dev/null, and both output streams captured. It runs in a process group of its own, and
// the whole group is killed when the child ends, overruns its limits or is stopped, so
// that nothing it started outlives it.
TChildResult RunChild(const std::vector<std::string>& argv, const TChildLimits& limits);

// A line that says how a run ended, for a log ("exit status 3", "killed by signal 11", ...).
std::string ChildEndText(const TChildResult& result);
