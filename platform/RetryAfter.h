#pragma once

#include <ctime>
#include <string>

constexpr int kMaxRetryAfterSeconds = 60;

// A Retry-After value (delay seconds or an HTTP date, read at now) as seconds to wait, at most
// kMaxRetryAfterSeconds; -1 when it cannot be read.
int ParseRetryAfter(const std::string& value, std::time_t now);
