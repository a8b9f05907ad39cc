#pragma once

#include "engine/run/RunWindow.h"

#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// The progress line a terminal shows: counts, bytes, speed and the slowest pictures.
class TProgressLine {
public:
    using TClock = std::chrono::steady_clock;
    // The line is drawn at most this often.
    static constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
    // The speed is what came in over about this long.
    static constexpr auto kSpeedSpan = std::chrono::seconds(3);

    // slowest: pictures under way with their seconds, the longest first. columns: the
    // terminal's width; the slowest are left out of a line that would not fit.
    std::string Compose(const TRunProgress& progress,
                        const std::vector<std::pair<std::string, double>>& slowest,
                        TClock::time_point now, int columns);

private:
    double Speed(int64_t bytes, TClock::time_point now);

    std::deque<std::pair<TClock::time_point, int64_t>> samples_;
};

// "12.3 MB", "512 B", ...
std::string ByteCount(double bytes);
// Columns a UTF-8 text takes on a terminal: East Asian characters two, the rest one.
int TerminalColumns(const std::string& text);
