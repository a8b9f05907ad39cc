#pragma once

#include "platform/HttpClient.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Idle download clients by server, so that one attempt's kept-alive connection serves the
// next attempt to that server. A client serves one thread at a time and goes back without
// cookies: each task keeps its own.
class THttpClientPool {
public:
    static THttpClientPool& Instance();

    // An idle client made with the same time-out and limits, or a new one.
    std::unique_ptr<THttpClient> Take(const std::string& serverKey, int readTimeoutMs,
                                      const THttpLimits& limits);
    // Keeps client for the next Take, unless enough are idle already.
    void Give(const std::string& serverKey, std::unique_ptr<THttpClient> client);

    // Each holds at most one open connection.
    static constexpr size_t kMostIdle = 48;

private:
    static std::string KeyOf(const std::string& serverKey, int readTimeoutMs,
                             const THttpLimits& limits);

    std::mutex mutex_;
    std::map<std::string, std::vector<std::unique_ptr<THttpClient>>> idle_;
    size_t idleCount_ = 0;
};
