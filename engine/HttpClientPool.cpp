/*
 * Keeps idle download clients in one process-wide pool. Each client is filed under a key made of
 * the server key, the read time-out and three limits, so a later Take with the same values reuses
 * it and its open connection. Take pops the last client given back under the mutex, or makes a new
 * one outside it. Give clears cookies and files the client again, unless kMostIdle are already
 * idle.
 */
#include "engine/HttpClientPool.h"

THttpClientPool& THttpClientPool::Instance()
{
    // Never destroyed: tasks may still give clients back while the process ends.
    static THttpClientPool* pool = new THttpClientPool();
    return *pool;
}

std::string THttpClientPool::KeyOf(const std::string& serverKey, int readTimeoutMs,
                                   const THttpLimits& limits)
{
    // Example: "s", 5000 and limits 60000, 1000, 2000 give "s 5000 60000 1000 2000".
    return serverKey + " " + std::to_string(readTimeoutMs) + " " +
           std::to_string(limits.transferTimeoutMs) + " " +
           std::to_string(limits.maxStreamedBytes) + " " + std::to_string(limits.maxHeldBytes);
}

std::unique_ptr<THttpClient> THttpClientPool::Take(const std::string& serverKey,
                                                   int readTimeoutMs, const THttpLimits& limits)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = idle_.find(KeyOf(serverKey, readTimeoutMs, limits));
        if (found != idle_.end() && !found->second.empty()) {
            std::unique_ptr<THttpClient> client = std::move(found->second.back());
            found->second.pop_back();
            --idleCount_;
            return client;
        }
    }
    // Built after the lock is released, so making a client does not hold up other threads.
    return std::make_unique<THttpClient>(readTimeoutMs, limits);
}

void THttpClientPool::Give(const std::string& serverKey, std::unique_ptr<THttpClient> client)
{
    // Cookies are cleared before the client can reach another task.
    client->ClearCookies();
    const std::string key = KeyOf(serverKey, client->ReadTimeoutMs(), client->Limits());
    std::unique_ptr<THttpClient> surplus;
    std::lock_guard<std::mutex> lock(mutex_);
    // At the cap, the client is not kept, and its connection is closed.
    if (idleCount_ >= kMostIdle) {
        surplus = std::move(client);  // closed once the lock is let go
        return;
    }
    idle_[key].push_back(std::move(client));
    ++idleCount_;
}
