#pragma once

#include <memory>

typedef void CURLSH;

// A share handle: DNS answers and TLS sessions that every client of one transfer loop
// reuses. Lives as long as its owner, which outlives the clients using it.
class THttpShare {
public:
    THttpShare();
    ~THttpShare();
    THttpShare(const THttpShare&) = delete;
    THttpShare& operator=(const THttpShare&) = delete;

    // Null when libcurl could not make one: clients then go without.
    CURLSH* Handle() const;

private:
    struct TLocks;
    std::unique_ptr<TLocks> locks_;
};
