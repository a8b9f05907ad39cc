/*
 * Checks ResolveUrl against a table of references resolved on one base, then against bases that
 * have no path or no scheme.
 */
#include "utResolveUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResolveUrlTest, ResolvesAsABrowserDoes)
{
    // The base carries a ';' parameter and a query. That shows which parts survive: "?y" keeps the
    // whole path, ";x" drops the last segment, and "#s" keeps even the query.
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(base, c.reference), c.resolved) << c.reference;
}

TEST(ResolveUrlTest, BaseWithoutPathOrScheme)
{
    EXPECT_EQ(ResolveUrl("http://a", "g.jpg"), "http://a/g.jpg");
    EXPECT_EQ(ResolveUrl("http://a?x", "?y"), "http://a?y");
    // A base with no scheme leaves the reference exactly as written.
    EXPECT_EQ(ResolveUrl("a/b.htm", "g.jpg"), "g.jpg");
}

}  // namespace
