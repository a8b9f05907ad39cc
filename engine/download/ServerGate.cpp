#include "engine/download/ServerGate.h"

#include <algorithm>

namespace {

// Answers this much slower than the fastest seen (and a margin) mean the server queues us.
constexpr double kSlowFactor = 2.0;
constexpr double kSlowMarginMs = 100.0;
constexpr double kSlowCloseFactor = 0.75;
constexpr auto kJustClosed = std::chrono::seconds(1);
// How long a busy answer holds the gate before any answer time is known.
constexpr double kDefaultHoldMs = 100.0;
// A 503 within this share of the usual answer time was never served: the server is full.
constexpr double kAtOnceShare = 0.5;
// A dropped SYN costs TCP's first back-off, a second: a connect this slow, and this many
// times the usual answer, was turned away by a full listen queue.
constexpr double kDroppedSynMs = 900.0;
constexpr double kSlowConnectFactor = 4.0;
// Above the limit a full server showed, the window grows this many times slower.
constexpr double kProbeSlowdown = 4.0;
// A quick connect limit: this many times the usual connect, no less than the floor, and
// only where it stays well below TCP's one-second resend of a dropped SYN.
constexpr double kQuickConnectFactor = 6.0;
constexpr double kQuickConnectFloorMs = 300.0;
constexpr double kQuickConnectMostMs = 600.0;
constexpr int kQuickConnectSamples = 2;

double Milliseconds(TServerGate::TClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

TServerGate::TServerGate(int initialWindow, int maxWindow)
    : window_(std::max(1, std::min(initialWindow, maxWindow))),
      threshold_(std::max(1, maxWindow)),
      heldLimit_(std::max(1, maxWindow)),
      maxWindow_(std::max(1, maxWindow))
{
}

int TServerGate::Window() const
{
    return std::max(1, static_cast<int>(window_));
}

void TServerGate::RaiseMaxWindow(int maxWindow, int openAtOnce)
{
    if (maxWindow <= maxWindow_)
        return;
    // A window still in its first opening keeps opening up to the new top.
    if (threshold_ >= maxWindow_) {
        threshold_ = maxWindow;
        window_ = std::max(window_, static_cast<double>(std::min(openAtOnce, maxWindow)));
    }
    if (heldLimit_ >= maxWindow_)
        heldLimit_ = maxWindow;
    maxWindow_ = maxWindow;
}

bool TServerGate::SlowConnect(TClock::duration connectTime) const
{
    const double ms = Milliseconds(connectTime);
    return ms >= kDroppedSynMs && smoothedMs_ >= 0 && ms > kSlowConnectFactor * smoothedMs_;
}

void TServerGate::Leave(TServerSignal signal, TClock::duration answerTime,
                        TClock::time_point now, TClock::duration connectTime)
{
    if (inFlight_ > 0)
        --inFlight_;
    if (signal == TServerSignal::Good && SlowConnect(connectTime)) {
        // Served in the end, yet the queue before the server overflowed: ease off.
        answered_ = true;
        Close(0.5, now);
        return;
    }
    if (signal == TServerSignal::Full && TurnedAwayAtOnce(answerTime)) {
        // The requests still in flight are the ones it took: as many as it holds at once.
        // Each of a crowd turned away lowers the window to what is left, so it needs no hold.
        window_ = std::max(1.0, std::min(window_, static_cast<double>(inFlight_)));
        threshold_ = window_;
        heldLimit_ = window_;
        lastClose_ = now;
        return;
    }
    if (signal == TServerSignal::Busy || signal == TServerSignal::Full
        || signal == TServerSignal::Refused) {
        HoldAfterBusy(now);
        // A refusal is judged by the last close; were it one itself, a server that refuses
        // for good would always have closed "a moment ago".
        Close(0.5, now, signal != TServerSignal::Refused);
        return;
    }
    if (signal != TServerSignal::Good)
        return;
    answered_ = true;
    if (connectTime > TClock::duration::zero()) {
        const double connectMs = Milliseconds(connectTime);
        smoothedConnectMs_ = smoothedConnectMs_ < 0
                                 ? connectMs
                                 : smoothedConnectMs_ + (connectMs - smoothedConnectMs_) / 8;
        ++connects_;
    }
    const double ms = Milliseconds(answerTime);
    fastestMs_ = fastestMs_ < 0 ? ms : std::min(fastestMs_, ms);
    smoothedMs_ = smoothedMs_ < 0 ? ms : smoothedMs_ + (ms - smoothedMs_) / 8;
    if (smoothedMs_ > kSlowFactor * fastestMs_ + kSlowMarginMs) {
        Close(kSlowCloseFactor, now);
        return;
    }
    double step = window_ < threshold_ ? 1.0 : 1.0 / window_;
    if (window_ >= heldLimit_)
        step /= kProbeSlowdown;
    window_ = std::min(window_ + step, static_cast<double>(maxWindow_));
}

void TServerGate::HoldAfterBusy(TClock::time_point now)
{
    const double holdMs = smoothedMs_ < 0 ? kDefaultHoldMs : std::max(smoothedMs_, 10.0);
    heldUntil_ = std::max(heldUntil_, now + std::chrono::microseconds(
                                              static_cast<int64_t>(holdMs * 1000)));
}

bool TServerGate::TurnedAwayAtOnce(TClock::duration answerTime) const
{
    return smoothedMs_ >= 0 && Milliseconds(answerTime) <= kAtOnceShare * smoothedMs_;
}

void TServerGate::Close(double factor, TClock::time_point now, bool marksClose)
{
    // Once per answer time: the answers of one window all tell of the same crowding.
    const double sinceMs = Milliseconds(now - lastClose_);
    if (lastClose_ != TClock::time_point{} && sinceMs < std::max(smoothedMs_, 50.0))
        return;
    window_ = std::max(1.0, window_ * factor);
    threshold_ = window_;
    if (marksClose)
        lastClose_ = now;
}

int TServerGate::QuickConnectLimitMs() const
{
    if (connects_ < kQuickConnectSamples)
        return 0;
    const double limitMs =
        std::max(kQuickConnectFloorMs, kQuickConnectFactor * smoothedConnectMs_);
    return limitMs <= kQuickConnectMostMs ? static_cast<int>(limitMs) : 0;
}

bool TServerGate::ClosedRecently(TClock::time_point now) const
{
    return answered_ && lastClose_ != TClock::time_point{} && now - lastClose_ < kJustClosed;
}
