/*
 * Checks ParseRetryAfter against a fixed now. Digits or any of three date forms give whole
 * seconds, trimmed of spaces and CRLF and capped at 60. A past date gives 0, and anything else,
 * sign and fraction included, gives -1.
 */
#include "platform/RetryAfter.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

TEST(RetryAfter, ReadsDelaySecondsAndHttpDatesCappedAtAMinute)
{
    const std::time_t now = curl_getdate("Wed, 21 Oct 2015 07:28:00 GMT", nullptr);
    ASSERT_NE(now, -1);
    struct TCase {
        const char* value;
        int seconds;
    };
    const TCase cases[] = {
        {"0", 0},
        {"7", 7},
        {" 45 \r\n", 45},
        {"60", 60},
        {"61", 60},
        {"99999999999999999999", 60},
        {"Wed, 21 Oct 2015 07:28:20 GMT", 20},
        {"Wednesday, 21-Oct-15 07:28:30 GMT", 30},
        {"Wed Oct 21 07:28:40 2015", 40},
        {"Wed, 21 Oct 2015 09:00:00 GMT", 60},
        {"Wed, 21 Oct 2015 07:00:00 GMT", 0},
        {"", -1},
        {"soon", -1},
        {"-5", -1},
        {"1.5", -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseRetryAfter(c.value, now), c.seconds) << c.value;
}
