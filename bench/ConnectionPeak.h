#pragma once

#include <atomic>
#include <thread>

// The most TCP connections established to a port of 127.0.0.1 at once, sampled with `ss`
// from the moment it is made until it goes.
class TConnectionPeak {
public:
    explicit TConnectionPeak(int port);
    ~TConnectionPeak();
    TConnectionPeak(const TConnectionPeak&) = delete;
    TConnectionPeak& operator=(const TConnectionPeak&) = delete;

    int Most() const { return most_; }

private:
    void Sample();

    const int port_;
    std::atomic<bool> stop_{false};
    std::atomic<int> most_{0};
    std::thread sampler_;
};
