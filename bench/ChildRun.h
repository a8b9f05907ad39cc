#pragma once

#include <chrono>
#include <string>
#include <vector>

// What one run of an outside program cost, as its parent saw it.
struct TChildCost {
    bool started = false;
    bool killed = false;       // ran past its limit
    int exitCode = -1;         // -1 when it ended by a signal
    double wallSeconds = 0;
    double startedAt = 0;      // wall clock (CLOCK_REALTIME) seconds, as file times are
    double cpuSeconds = 0;     // user + system
    long peakRssKiB = 0;       // ru_maxrss of the child: every thread of it counts once
    int peakThreads = 0;       // sampled from /proc while it ran
    int peakOpenFiles = 0;
};

// Runs argv in folder with stdout and stderr going to logPath; kills it past limit.
TChildCost RunChild(const std::vector<std::string>& argv, const std::string& folder,
                    const std::string& logPath, std::chrono::seconds limit);
