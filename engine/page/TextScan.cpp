/*
 * Byte-string helpers using 1-based positions, and two local-time stamps. TimeStamp and LogTime
 * each keep their own thread-local TFormattedSecond, so each thread formats each pattern at most
 * once per second and no state is shared between threads.
 */
#include "engine/page/TextScan.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <ctime>

namespace {

// Formats a second once per thread: a page of many pictures of one name asks for the
// stamp again and again within one second.
struct TFormattedSecond {
    std::time_t second = -1;
    std::string text;

    const std::string& Of(const char* pattern)
    {
        const std::time_t now = std::time(nullptr);
        if (now != second) {
            std::tm local {};
            localtime_r(&now, &local);
            char formatted[32];
            // strftime returns 0 when the result would not fit the 32 bytes, leaving text empty.
            const size_t length = std::strftime(formatted, sizeof formatted, pattern, &local);
            text.assign(formatted, length);
            second = now;
        }
        return text;
    }
};

}  // namespace

size_t Pos(const std::string& sub, const std::string& text)
{
    if (sub.empty() || text.empty())
        return 0;
    const size_t at = text.find(sub);
    // Turns the 0-based find into a 1-based position so 0 can mean absent: "b" in "abc" gives 2.
    return at == std::string::npos ? 0 : at + 1;
}

bool Contains(const std::string& text, const std::string& sub)
{
    return Pos(sub, text) > 0;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t at = 0;
    // The next search starts after the replaced match: "aaa" with "aa" to "b" gives "ba".
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
        result.append(text, at, hit - at);
        result += to;
        at = hit + from.size();
    }
    result.append(text, at, std::string::npos);
    return result;
}

std::string TimeStamp()
{
    thread_local TFormattedSecond stamp;
    return stamp.Of("%Y%m%d%H%M%S");
}

std::string LogTime()
{
    thread_local TFormattedSecond time;
    return time.Of("%H:%M:%S");
}

std::string ExtractBetween(const std::string& text, const std::string& startMarker,
                           const std::string& endMarker)
{
    if (startMarker.empty() || endMarker.empty())
        return std::string();
    const size_t start = FindIgnoringAsciiCase(text, startMarker);
    if (start == std::string::npos)
        return std::string();
    const size_t from = start + startMarker.size();
    const size_t end = FindIgnoringAsciiCase(text, endMarker, from);
    if (end == std::string::npos)
        return std::string();
    return text.substr(from, end - from);
}

std::string UrlFileName(const std::string& address)
{
    // Not LastPathSegment: saved files have always been named from the last "/" anywhere.
    const size_t slash = address.rfind('/');
    const size_t first = slash == std::string::npos ? 0 : slash + 1;
    // Cut after the last "/" anywhere, so "/p?u=/c.png" gives "c.png" and "/a/b.jpg?x=1" gives
    // "b.jpg".
    const size_t last = std::min(address.find_first_of("?#&", first), address.size());
    return std::string(TrimmedView(std::string_view(address).substr(first, last - first)));
}
