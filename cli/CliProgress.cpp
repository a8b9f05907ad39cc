#include "cli/CliProgress.h"

#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <cstdio>

namespace {

// A picture's name in the line: its address's last step, cut to this many bytes.
constexpr size_t kShownNameBytes = 24;
constexpr int kSlowestShown = 2;
// Only pictures running this long count as slow.
constexpr double kSlowSeconds = 2;

std::string ShortName(const std::string& address)
{
    std::string_view path = WithoutQuery(address);
    // A folder's address is named by its folder.
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const std::string name(LastPathSegment(path));
    if (name.size() <= kShownNameBytes)
        return name;
    return std::string(CutUtf8(name, kShownNameBytes)) + "…";
}

}  // namespace

std::string ByteCount(double bytes)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

int TerminalColumns(const std::string& text)
{
    int columns = 0;
    for (const char c : text) {
        if (IsUtf8Continuation(c))
            continue;
        const auto byte = static_cast<unsigned char>(c);
        // Three-byte UTF-8 holds the CJK blocks; counting all of them wide errs safe.
        columns += byte >= 0xE0 ? 2 : 1;
    }
    return columns;
}

double TProgressLine::Speed(int64_t bytes, TClock::time_point now)
{
    samples_.emplace_back(now, bytes);
    while (samples_.size() > 2 && now - samples_[1].first >= kSpeedSpan)
        samples_.pop_front();
    const auto& [then, bytesThen] = samples_.front();
    const double seconds = std::chrono::duration<double>(now - then).count();
    return seconds > 0 ? double(bytes - bytesThen) / seconds : 0;
}

std::string TProgressLine::Compose(const TRunProgress& progress,
                                   const std::vector<std::pair<std::string, double>>& slowest,
                                   TClock::time_point now, int columns)
{
    std::string line = "已保存 " + std::to_string(progress.Saved) + "，失败 " +
                       std::to_string(progress.Failed) + "，跳过 " +
                       std::to_string(progress.Skipped) + "，共 " +
                       std::to_string(progress.Started) + "  " + ByteCount(progress.Bytes) +
                       "  " + ByteCount(Speed(progress.Bytes, now)) + "/s";
    std::string slow;
    int shown = 0;
    for (const auto& [address, seconds] : slowest) {
        if (seconds < kSlowSeconds || shown == kSlowestShown)
            break;
        slow += (shown++ == 0 ? "  最慢：" : "，") + ShortName(address) + " " +
                std::to_string(static_cast<int>(seconds)) + "s";
    }
    // One column stays free, so the cursor never wraps to a new line.
    if (columns <= 0 || TerminalColumns(line + slow) < columns)
        line += slow;
    return line;
}
