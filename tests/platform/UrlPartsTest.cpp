#include "platform/UrlParts.h"

#include <gtest/gtest.h>

#include <string>

TEST(UrlParts, ReadsSchemeHostPortAndQueryAsLibcurlDoes)
{
    struct TCase {
        std::string url;
        bool read;
        std::string scheme, host, port, query;
    };
    const TCase cases[] = {
        {"http://a.example/x.jpg", true, "http", "a.example", "80", ""},
        {"HTTPS://A.Example/x", true, "https", "a.example", "443", ""},
        {"http://a.example:8080/x?id=1&b=2#top", true, "http", "a.example", "8080", "id=1&b=2"},
        {"http://user:pw@a.example:81", true, "http", "a.example", "81", ""},
        {"http://[::1]:9000/p", true, "http", "[::1]", "9000", ""},
        {"https://[::1]/p", true, "https", "[::1]", "443", ""},
        {"http://a.example/p#frag?id=7", true, "http", "a.example", "80", ""},
        {"http://a.example/p?", true, "http", "a.example", "80", ""},
        {"no address", false, "", "", "", ""},
        {"", false, "", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.url);
        TUrlParts parts;
        ASSERT_EQ(ReadUrlParts(c.url, parts), c.read);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.query, c.query);
    }
}
