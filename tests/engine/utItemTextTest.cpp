/*
 * Runs DescPictureAddress over a table of matched markup pieces, each resolved against one
 * description page address, and expects either the picture address it yields or an empty string
 * when nothing usable is found. The cases cover quoting, padding, scheme case, the background
 * attribute and relative forms.
 */
#include "utItemText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ItemTextTest, DescriptionMatchGivesItsPictureAddress)
{
    // Relative cases resolve against this base. For example, "/p/a.jpg" keeps only the host,
    // "../up.jpg" climbs from /i/ to the root, "?page=2" replaces only the query, and the quoted
    // 'a b.jpg' stops at its space.
    const std::string base = "http://d.example/i/desc.htm?v=2";
    const struct {
        const char* match;
        const char* address;
    } cases[] = {
        {R"(<img src="http://p.example/a.jpg" alt="x y">)", "http://p.example/a.jpg"},
        {R"(<img alt='x' src='http://p.example/A.jpg' width=3>)", "http://p.example/A.jpg"},
        {R"(<img src=http://p.example/a.jpg width=3 height=4>)", "http://p.example/a.jpg"},
        {R"(<img src=http://p.example/a.jpg>)", "http://p.example/a.jpg"},
        {R"(<img src=" http://p.example/a.jpg ">)", "http://p.example/a.jpg"},
        {R"(<img src="HTTP://p.example/a.jpg">)", "http://p.example/a.jpg"},
        {R"(background="http://p.example/b.jpg">)", "http://p.example/b.jpg"},
        {R"(<img src="http://p.example/a.jpg" background='http://p.example/b.jpg'>)",
         "http://p.example/b.jpg"},
        {R"(BACKGROUND="http://p.example/b.jpg">)", ""},
        {R"(<img src="http://p.example/a.jpg" BACKGROUND="http://p.example/b.jpg">)",
         "http://p.example/a.jpg"},
        {R"(<img alt="none">)", ""},
        {R"(<img src="">)", ""},
        {R"(<img src="http://">)", ""},
        {R"(<img src='http://' width=1>)", ""},
        {R"(<img src="/p/a.jpg" alt="x">)", "http://d.example/p/a.jpg"},
        {R"(<img src='a b.jpg'>)", "http://d.example/i/a"},
        {R"(<img src=../up.jpg width=1>)", "http://d.example/up.jpg"},
        {R"(<img src="//cdn.example/c.jpg">)", "http://cdn.example/c.jpg"},
        {R"(<img src="?page=2">)", "http://d.example/i/desc.htm?page=2"},
        {R"(<img src="data:image/gif;base64,R0lG">)", "data:image/gif;base64,R0lG"},
        {R"(<img src="https://p.example/s.jpg">)", "https://p.example/s.jpg"},
    };
    // Each match text is streamed into its failure message, so a failing row can be told apart
    // from the others.
    for (const auto& c : cases)
        EXPECT_EQ(DescPictureAddress(c.match, base), c.address) << c.match;
}

}  // namespace
