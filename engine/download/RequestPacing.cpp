#include "engine/download/RequestPacing.h"

#include <algorithm>

namespace {

// A rate starts with this much credit, so a first small piece does not wait.
constexpr auto kRateBurst = std::chrono::milliseconds(100);

}  // namespace

int TRequestPacing::ReserveMs(const std::string& serverKey, int waitMs)
{
    if (waitMs <= 0)
        return 0;
    const auto now = TClock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    auto& next = next_[serverKey];
    const auto slot = std::max(now, next);
    next = slot + std::chrono::milliseconds(waitMs);
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(slot - now).count());
}

long RateLimitedPieceBytes(int64_t bytesPerSecond, bool multiplexed)
{
    constexpr int64_t kLeastPiece = 1024;   // libcurl's smallest receive buffer
    constexpr int64_t kMostPiece = 16384;   // its usual one
    // Unpaced, a larger piece cuts the reads and the loop's wake-ups for a body; HTTP/2's
    // frames carry 16 KiB at most, so there it would only hold memory.
    constexpr long kUnpacedPiece = 65536;
    if (bytesPerSecond <= 0)
        return multiplexed ? 0 : kUnpacedPiece;
    return static_cast<long>(std::clamp(bytesPerSecond / 10, kLeastPiece, kMostPiece));
}

int TByteRate::HoldMs(int64_t bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto left = paidUntil_ - TClock::now();
    return left <= TClock::duration::zero()
               ? 0
               : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void TByteRate::Took(int64_t bytes, int64_t bytesPerSecond)
{
    if (bytesPerSecond <= 0 || bytes <= 0)
        return;
    const auto cost = std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(double(bytes) / double(bytesPerSecond)));
    std::lock_guard<std::mutex> lock(mutex_);
    paidUntil_ = std::max(paidUntil_, TClock::now() - kRateBurst) + cost;
}
