/*
 * Checks three address resolvers. ResolveUrl is checked against RFC 3986 examples. ResolveHttpUrl
 * is checked on the picture references a page scan meets. TUrlResolver is compared with libcurl's
 * URL API over every sequence of up to three reference pieces. ResolveHttpUrl and
 * TUrlResolver::Resolve report by a bool whether an http(s) address came out and write it to an
 * out parameter; CurlAddress gives the libcurl result the direct join must match exactly.
 */
#include "engine/page/ResolveUrl.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The normal examples of RFC 3986, section 5.4.1, and some of its abnormal ones.
TEST(ResolveUrlTest, ResolvesAsABrowserDoes)
{
    const std::string base = "http://a/b/c/d;p?q";
    const struct {
        const char* reference;
        const char* resolved;
    } cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g/x", "http://g/x"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {";x", "http://a/b/c/;x"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g/../h", "http://a/b/c/h"},
        {"g..", "http://a/b/c/g.."},
        {"g:h", "g:h"},
        {"ftp://x/../y", "ftp://x/../y"},
        {"http://x/../Y.JPG", "http://x/Y.JPG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(base, c.reference), c.resolved) << c.reference;
}

TEST(ResolveUrlTest, BaseWithoutPathOrScheme)
{
    EXPECT_EQ(ResolveUrl("http://a", "g.jpg"), "http://a/g.jpg");
    // A base with no path gets a "/" before the joined query, as it does before a joined name.
    EXPECT_EQ(ResolveUrl("http://a?x", "?y"), "http://a/?y");
    // A base without a scheme anchors nothing, so the reference comes back as given.
    EXPECT_EQ(ResolveUrl("a/b.htm", "g.jpg"), "g.jpg");
}

// What the page scan asks: the http(s) address a picture reference names, fragment dropped.
TEST(ResolveUrlTest, PictureAddressesOfAPage)
{
    // Non-http schemes, blank or fragment-only references, a scheme with no host and a base
    // without a scheme all yield no address. Tabs and line breaks are stripped, spaces, controls
    // and high bytes are percent-encoded, and backslashes count as slashes.
    const struct {
        const char* what;
        std::string base;
        std::string reference;
        std::string address;  // empty: no address
    } cases[] = {
        {"page in a sub-folder", "http://h/wedding/index.html", "img/C.jpg",
         "http://h/wedding/img/C.jpg"},
        {"one level up", "http://h/wedding/index.html", "../up.jpg", "http://h/up.jpg"},
        {"above the root stays at the root", "http://h/a/p.htm", "../../two.jpg",
         "http://h/two.jpg"},
        {"dot segments inside", "http://h/a/p.htm", "img/../p.jpg", "http://h/a/p.jpg"},
        {"root-relative", "http://h/a/b/p.htm", "/root.jpg", "http://h/root.jpg"},
        {"protocol-relative keeps the page's scheme", "https://h/p.htm", "//cdn/x.jpg",
         "https://cdn/x.jpg"},
        {"https reference", "http://h/p.htm", "https://other/p.jpg", "https://other/p.jpg"},
        {"absolute reference", "http://h/p.htm", "HTTP://Other/P.jpg", "http://Other/P.jpg"},
        {"address in the query", "http://h/d/p.htm", "/go?to=http://other/p.jpg",
         "http://h/go?to=http://other/p.jpg"},
        {"base href folder", "http://cdn/static/", "pics/a.png", "http://cdn/static/pics/a.png"},
        {"fragment dropped", "http://h/p.htm", "a.svg#icon", "http://h/a.svg"},
        {"blanks at the ends, tabs and line breaks inside", "http://h/p.htm",
         " \t/line\nbreak\t.jpg\r\n", "http://h/linebreak.jpg"},
        {"space and controls percent-encoded", "http://h/p.htm", "/a b\x01\x7f.jpg",
         "http://h/a%20b%01%7F.jpg"},
        {"bytes above 127 percent-encoded", "http://h/p.htm", "/\xE5\x9B\xBE.jpg",
         "http://h/%E5%9B%BE.jpg"},
        {"backslashes read as slashes", "http://h/d/p.htm", "..\\..\\evil.jpg",
         "http://h/evil.jpg"},
        {"capitals kept", "http://h/Dir/P.htm", "C.JPG", "http://h/Dir/C.JPG"},
        {"data:", "http://h/p.htm", "data:image/gif;base64,R0lGOD", ""},
        {"javascript:", "http://h/p.htm", "javascript:void(0)", ""},
        {"about:", "http://h/p.htm", "about:blank", ""},
        {"mailto:", "http://h/p.htm", "MAILTO:x@h", ""},
        {"ftp:", "http://h/p.htm", "ftp://h/a.jpg", ""},
        {"empty", "http://h/p.htm", " ", ""},
        {"fragment only", "http://h/p.htm", "#top", ""},
        {"no host", "http://h/p.htm", "http://", ""},
        {"base without scheme", "p.htm", "a.jpg", ""},
    };
    for (const auto& c : cases) {
        std::string address;
        const bool named = ResolveHttpUrl(c.base, c.reference, address);
        // When ResolveHttpUrl returns false, whatever it left in address is not compared.
        EXPECT_EQ(named, !c.address.empty()) << c.what;
        if (named) {
            EXPECT_EQ(address, c.address) << c.what;
        }
    }
}

// What libcurl alone makes of reference on a page at base, fragment dropped.
std::string CurlAddress(const std::string& base, const std::string& reference)
{
    // The base is set first; setting the reference as the whole URL afterwards makes libcurl
    // resolve it against that base.
    CURLU* url = curl_url();
    // Any failing step leaves "(refused)", the same marker the test gives a refused Resolve, so
    // refusals compare equal.
    std::string address = "(refused)";
    char* text = nullptr;
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(url, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK
        && curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK
        && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        address = text;
    // text stays null if curl_url_get was never reached, and curl_free accepts null, so both paths
    // free the same way.
    curl_free(text);
    curl_url_cleanup(url);
    return address;
}

// The resolver joins everyday references itself: every sequence of up to three pieces gives
// what libcurl gives.
TEST(ResolveUrlTest, DirectJoinAgreesWithLibcurl)
{
    // The 25 pieces mix path, query, dot-segment, reserved and percent-encoded characters with a
    // fragment, slashes, a scheme and ports, so joined sequences reach authority, port and
    // dot-segment edges.
    const std::vector<std::string> pieces = {"a",  "B.jpg", "/",  ".", "..", "?", "x=1", "&",
                                             ";",  "@",     "!",  "-_~", "'", "(*+,$)", "%41",
                                             ":",  "#f",    "//", "./", "../", "http://",
                                             "h2", "H2", ":80", ":0"};
    // Starting from the empty reference, each level extends every reference of the level before it
    // by every piece: 1 + 25 + 625 + 15625 references in all.
    std::vector<std::string> references = {""};
    for (size_t begin = 0, length = 1; length <= 3; ++length) {
        // end is read before the loop pushes, so only the previous level [begin, end) is extended
        // and the new entries wait for the next pass.
        const size_t end = references.size();
        for (size_t i = begin; i < end; ++i)
            for (const std::string& piece : pieces)
                references.push_back(references[i] + piece);
        begin = end;
    }
    for (const std::string base : {"http://h/d/p.htm", "https://h:8080/a/b/", "http://h",
                                   "http://h/d/p.htm?q=1", "http://h/d/e/"}) {
        // One resolver per base serves every reference, so any state it keeps must not leak from
        // one reference into the next.
        const TUrlResolver resolver(base);
        for (const std::string& reference : references) {
            std::string address;
            if (!resolver.Resolve(reference, address))
                address = "(refused)";
            // Empty and fragment-only references must be refused whatever libcurl makes of them;
            // every other reference must match libcurl byte for byte.
            const std::string expected =
                reference.empty() || reference[0] == '#' ? "(refused)"
                                                         : CurlAddress(base, reference);
            // ASSERT stops at the first mismatch instead of reporting thousands of follow-on
            // failures.
            ASSERT_EQ(address, expected) << base << " + " << reference;
        }
    }
}

}  // namespace
