#pragma once

#include <chrono>

// How a finished request went, as far as the server's load is concerned.
enum class TServerSignal {
    Good,     // a whole answer: the server copes
    Busy,     // 429: the server asks us to come back later
    Full,     // 503: busy, or, when it comes back at once, full with the requests it holds
    Refused,  // refused, reset or a connect time-out: busy, yet no new sign of a close
    Neutral,  // anything that says nothing of its load (404, a bad path, a dead host)
};

// How many requests one server (scheme, host, port) may have in flight. Opens like TCP's
// slow start while answers come back well, halves on signs of a busy server and eases off
// when answers slow down; never below one. A server that turns requests away at once
// (503 well before a served answer would come) limits how many it holds at a time: the
// gate then takes the requests still in flight as that limit and probes above it slowly.
// Not locked: its owner serialises the calls.
class TServerGate {
public:
    using TClock = std::chrono::steady_clock;

    TServerGate(int initialWindow, int maxWindow);

    bool CanEnter(TClock::time_point now) const
    {
        return inFlight_ < Window() && now >= heldUntil_;
    }
    // After a busy answer the gate lets nobody in for about one answer time: a server that
    // turns requests away at once would otherwise see the freed places refilled at once.
    TClock::time_point HeldUntil() const { return heldUntil_; }
    void Enter() { ++inFlight_; }
    // A request that entered has ended after answerTime; connectTime is what its new
    // connection took to stand (zero on one kept alive). A connect far slower than the
    // usual answer is a dropped SYN: the server's listen queue is full.
    void Leave(TServerSignal signal, TClock::duration answerTime, TClock::time_point now,
               TClock::duration connectTime = {});
    // The server carries more requests at once than first allowed (HTTP/2): never lowers.
    // A window still in its first opening opens at once to openAtOnce, the streams the
    // server takes on one connection.
    void RaiseMaxWindow(int maxWindow, int openAtOnce = 0);

    int Window() const;
    int InFlight() const { return inFlight_; }
    // The gate closed a moment ago on a server that had answered well: a refused or reset
    // connection now is the server shedding load, not a dead server.
    bool ClosedRecently(TClock::time_point now) const;
    // A server that has answered well before; connection failures only then close the gate.
    bool HasAnswered() const { return answered_; }
    // How long a new connection to a server whose connections stand quickly may take
    // before it is given up and asked for afresh: a SYN its full listen queue dropped is
    // otherwise sent again only after TCP's first back-off, a second. 0 while the server's
    // connect time is unknown or too long for that to gain anything.
    int QuickConnectLimitMs() const;

private:
    void Close(double factor, TClock::time_point now, bool marksClose = true);
    void HoldAfterBusy(TClock::time_point now);
    bool TurnedAwayAtOnce(TClock::duration answerTime) const;
    bool SlowConnect(TClock::duration connectTime) const;

    double window_;
    double threshold_;
    double heldLimit_;  // how many requests the server was last seen to hold at once
    int maxWindow_;
    int inFlight_ = 0;
    bool answered_ = false;
    double fastestMs_ = -1;
    double smoothedMs_ = -1;
    double smoothedConnectMs_ = -1;  // of new connections to a server that answered
    int connects_ = 0;
    TClock::time_point lastClose_{};
    TClock::time_point heldUntil_{};
};
