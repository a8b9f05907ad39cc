#include "platform/RetryAfter.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <curl/curl.h>

int ParseRetryAfter(const std::string& value, std::time_t now)
{
    const auto begin = value.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return -1;
    const std::string text = value.substr(begin, value.find_last_not_of(" \t\r\n") + 1 - begin);
    if (IsAsciiDigits(text)) {
        // Beyond a few digits the cap applies anyway; this keeps the sum from overflowing.
        if (text.size() > 3)
            return kMaxRetryAfterSeconds;
        return std::min(std::stoi(text), kMaxRetryAfterSeconds);
    }
    // curl_getdate reads the three date forms HTTP allows.
    const std::time_t date = curl_getdate(text.c_str(), nullptr);
    if (date == -1)
        return -1;
    if (date <= now)
        return 0;
    return static_cast<int>(std::min<std::time_t>(date - now, kMaxRetryAfterSeconds));
}
