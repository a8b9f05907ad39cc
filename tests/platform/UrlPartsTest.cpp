/*
 * Checks the address helpers table by table, each case giving text as a page or user wrote it and
 * the exact result, with the input named when a case fails. ReadUrlParts fills a TUrlParts and
 * reports whether it could. NormalizedUrl and ServerKeyOf give strings to compare, and the rest
 * classify or find schemes, hosts and path segments.
 */
#include "platform/UrlParts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(UrlParts, ReadsSchemeHostPortAndQueryAsLibcurlDoes)
{
    struct TCase {
        std::string url;
        bool read;
        std::string scheme, host, port, query;
    };
    // A missing port comes from the scheme, scheme and host are lowercased, the user is dropped
    // and IPv6 brackets stay. A '#' before '?' or a bare '?' leaves the query empty, and on
    // failure every field stays empty.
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

// Equal normal forms mean one resource; everything the server may tell apart stays apart.
TEST(UrlParts, NormalFormFoldsOnlyWhatNamesNoDifference)
{
    // Scheme and host are lowercased, and a port that is empty or its scheme's default is dropped.
    // Escapes of letters, digits and '-._~' are decoded, while others get upper-case hex. Path,
    // query, fragment and user keep their case, and broken escapes stay as written.
    const struct {
        std::string url;
        std::string normal;
    } cases[] = {
        {"http://h/a.jpg", "http://h/a.jpg"},
        {"HTTP://Img.Example.COM/a.jpg", "http://img.example.com/a.jpg"},
        {"http://h/cs/aBc9.jpg", "http://h/cs/aBc9.jpg"},
        {"http://h/p?Id=AbC#Top", "http://h/p?Id=AbC#Top"},
        {"http://h:80/a.jpg", "http://h/a.jpg"},
        {"https://h:443/a.jpg", "https://h/a.jpg"},
        {"https://h:80/a.jpg", "https://h:80/a.jpg"},
        {"http://h:443/a.jpg", "http://h:443/a.jpg"},
        {"http://h:8080/a.jpg", "http://h:8080/a.jpg"},
        {"http://h:/a.jpg", "http://h/a.jpg"},
        {"http://h", "http://h/"},
        {"http://h?q=1", "http://h/?q=1"},
        {"http://h#f", "http://h/#f"},
        {"http://h/a%7Eb.jpg", "http://h/a~b.jpg"},
        {"http://h/%41%62%2d%2E%5f%30.jpg", "http://h/Ab-._0.jpg"},
        {"http://h/a%2fb%3a%e4%20.jpg", "http://h/a%2Fb%3A%E4%20.jpg"},
        {"http://h/a%2Fb.jpg?x=%7e%2f", "http://h/a%2Fb.jpg?x=~%2F"},
        {"http://h/100%.jpg?p=%g1%", "http://h/100%.jpg?p=%g1%"},
        {"http://User:Pw@H.example:80/a", "http://User:Pw@h.example/a"},
        {"http://[::1]:80/a", "http://[::1]/a"},
        {"http://[FE80::1]/a", "http://[fe80::1]/a"},
        {"http://[::1]/a", "http://[::1]/a"},
        {"http://%48ost/a", "http://host/a"},
        {"HTTP://127.0.0.1:18000/a%7Eb.jpg", "http://127.0.0.1:18000/a~b.jpg"},
        {"not an address %7e", "not an address ~"},
        {"mailto:A@B", "mailto:A@B"},
        {"", ""},
    };
    // Text that reads as no address still has escapes of those characters decoded, and
    // 'mailto:A@B' is left as it is.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedUrl(c.url), c.normal) << c.url;
}

// Addresses of one server share one gate, whatever their spelling.
TEST(UrlParts, OneServerKeyForEverySpellingOfOneServer)
{
    // Each key that reads spells the port out, drops the user and lowercases. A ':81' after '#' is
    // no port, and text that does not read is its own key.
    const std::pair<std::string, std::string> cases[] = {
        {"http://a.example/x.jpg", "http://a.example:80"},
        {"HTTP://A.EXAMPLE:80/y.jpg?z=1", "http://a.example:80"},
        {"http://user@a.example/x", "http://a.example:80"},
        {"https://a.example/x", "https://a.example:443"},
        {"https://a.example:8443", "https://a.example:8443"},
        {"http://[::1]:9000/p", "http://[::1]:9000"},
        {"http://a.example#x/y:81", "http://a.example:80"},
        {"not an address", "not an address"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(ServerKeyOf(url), key) << url;
}

// Only the parsed host counts, so a host named in the path or query is not the address's.
TEST(UrlParts, HostIsTheParsedOneWhateverItsLetterCase)
{
    // The parsed host must equal the name whole, in any case. A longer host, a name in the path or
    // query, or text with no scheme does not match.
    const struct {
        std::string url;
        bool item;
    } cases[] = {
        {"https://item.taobao.com/item.htm?id=1", true},
        {"https://ITEM.TAOBAO.COM/item.htm?id=1", true},
        {"http://Item.Taobao.Com:8080/item.htm", true},
        {"http://127.0.0.1/item.taobao.com/item.htm", false},
        {"http://127.0.0.1/item.htm?from=item.taobao.com", false},
        {"http://item.taobao.com.example/item.htm", false},
        {"http://user@item.taobao.com/item.htm", true},
        {"item.taobao.com/item.htm", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HasHost(c.url, "item.taobao.com"), c.item);
    }
    EXPECT_FALSE(HasHost("http://a.example/", ""));
}

TEST(UrlParts, WebAddressesAreHttpAndHttpsOnly)
{
    // A web address needs http or https and a host; protocol-relative addresses and bare paths are
    // not web addresses.
    const std::pair<std::string, bool> cases[] = {
        {"http://a.example/", true},     {"HTTPS://A.example", true},
        {"ftp://a/?u=http://b", false},  {"data:image/png;base64,AAAA", false},
        {"javascript:alert(1)", false},  {"//a.example/x.jpg", false},
        {"/x.jpg", false},               {"http://", false},
        {"", false},
    };
    for (const auto& [url, web] : cases)
        EXPECT_EQ(IsWebAddress(url), web) << url;
}

TEST(UrlParts, SchemeMarkFindsOnlyALeadingScheme)
{
    const std::pair<std::string, size_t> cases[] = {
        {"http://a/", 4},           {"HTTPS://A", 5},       {"ftp://a/?u=http://b", 3},
        {"svn+ssh://h/r", 7},       {"see http://a/", std::string::npos},
        {"1http://a", std::string::npos}, {"://a", std::string::npos},
        {"http:/a", std::string::npos},   {"a:b://c", std::string::npos},
        {"", std::string::npos},
    };
    for (const auto& [text, mark] : cases)
        EXPECT_EQ(SchemeMark(text), mark) << text;
}

// Every collector and the command line ask these of text as a page or a user wrote it.
TEST(UrlParts, WrittenSchemesSortWebFromOther)
{
    // WrittenScheme needs no '//' and lowercases, and HasOtherScheme is true for any scheme but
    // http or https. IsWebOrProtocolRelative wants '//' after http(s) or at the start, so
    // 'http:a.jpg' has a scheme yet is neither.
    const struct {
        const char* text;
        const char* scheme;
        bool other;
        bool webOrRelative;
    } cases[] = {
        {"HTTP://a/", "http", false, true},
        {"https://a/", "https", false, true},
        {"http:a.jpg", "http", false, false},
        {"//cdn/a.jpg", "", false, true},
        {"/a.jpg", "", false, false},
        {"a.jpg", "", false, false},
        {"Data:image/png;base64,AA", "data", true, false},
        {"javascript:void(0)", "javascript", true, false},
        {"blob:https://a/1", "blob", true, false},
        {"svn+ssh://h/r", "svn+ssh", true, false},
        {"1a:b", "", false, false},
        {"a b:c", "", false, false},
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrittenScheme(c.text), c.scheme);
        EXPECT_EQ(HasOtherScheme(c.text), c.other);
        EXPECT_EQ(IsWebOrProtocolRelative(c.text), c.webOrRelative);
    }
}

TEST(UrlParts, FindWebSchemeFindsTheFirstInAnyCase)
{
    // A single slash after the colon is not counted, so 'http:/a https:/b' finds nothing.
    const std::pair<std::string, size_t> cases[] = {
        {"see https://a/ and http://b/", 4},
        {"x HTTP://a", 2},
        {"http:/a https:/b", std::string::npos},
        {"ftp://a/", std::string::npos},
        {"", std::string::npos},
    };
    for (const auto& [text, at] : cases)
        EXPECT_EQ(FindWebScheme(text), at) << text;
}

TEST(UrlParts, DataAddressesAsAPageWritesThem)
{
    // Leading whitespace is skipped and 'data:' matches in any case, but only at the start and
    // only with its colon.
    const std::pair<std::string, bool> cases[] = {
        {"data:image/gif;base64,R0lGOD", true}, {" \n\tDATA:,x", true}, {"data", false},
        {"/data:x", false},                     {"http://a/data:x", false}, {"", false},
    };
    for (const auto& [text, data] : cases)
        EXPECT_EQ(IsDataAddress(text), data) << text;
}

// A slash in the query names no folder; a folder's address has no last segment.
TEST(UrlParts, LastPathSegmentStopsAtQueryAndFragment)
{
    // The segment ends at '?' or '#' and keeps its escapes. Text with no slash is its own segment,
    // and a leading '?' leaves none.
    const std::pair<std::string, std::string> cases[] = {
        {"http://a/b/c.jpg", "c.jpg"},       {"http://a/b/c.jpg?u=/d/e.png", "c.jpg"},
        {"http://a/c.jpg#/x/y", "c.jpg"},    {"http://a/b/", ""},
        {"/%E4%B8%AD.png?x", "%E4%B8%AD.png"}, {"c.jpg", "c.jpg"},
        {"?/a.jpg", ""},                     {"", ""},
    };
    for (const auto& [address, segment] : cases)
        EXPECT_EQ(LastPathSegment(address), segment) << address;
}
