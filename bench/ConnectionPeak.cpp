/*
 * Keeps the most established TCP connections to one port seen at once. A thread started in the
 * constructor runs ss every 50 ms and keeps the highest line count, until the destructor stops and
 * joins it.
 */
#include "ConnectionPeak.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {
constexpr auto kSampleEvery = std::chrono::milliseconds(50);
}  // namespace

// sampler_ is declared last, so port_, stop_ and most_ exist before the thread starts reading
// them.
TConnectionPeak::TConnectionPeak(int port) : port_(port), sampler_(&TConnectionPeak::Sample, this)
{
}

TConnectionPeak::~TConnectionPeak()
{
    stop_ = true;
    sampler_.join();
}

void TConnectionPeak::Sample()
{
    // The clients' side of each connection: its destination is the server's port.
    const std::string command = "ss -Htn state established '( dport = :" + std::to_string(port_)
                                + " )' 2>/dev/null";
    while (!stop_) {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            int lines = 0;
            for (int c; (c = std::fgetc(pipe)) != EOF;)
                lines += c == '\n';
            pclose(pipe);
            if (lines > most_)
                most_ = lines;
        }
        std::this_thread::sleep_for(kSampleEvery);
    }
}
