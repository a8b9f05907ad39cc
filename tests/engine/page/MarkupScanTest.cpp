/*
 * Tests the string-scanning helpers that work on raw markup and script. These are AttributeValue,
 * ElementContent with TextOf, TagsNamed, and the ScriptAddress, ScriptAddressList and ScriptNumber
 * lookups by key. ScriptStringDocument unwraps a markup string assigned in script.
 */
#include "engine/page/MarkupScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MarkupScanTest, AttributeValueInEveryQuoting)
{
    // Names match whole and in any case, with spaces around = or a / before the name. data-src and
    // srcset are not src, a missing name gives empty, and an unclosed quote runs to the end.
    const struct {
        const char* tag;
        const char* name;
        const char* value;
    } cases[] = {
        {R"(<img src="a.jpg" alt='b c'>)", "alt", "b c"},
        {R"(<img SRC = "a.jpg">)", "src", "a.jpg"},
        {R"(<img src=a.jpg width=3>)", "src", "a.jpg"},
        {R"(<img src=a.jpg>)", "src", "a.jpg"},
        {R"(<img data-src="d.jpg" src="s.gif">)", "src", "s.gif"},
        {R"(<img data-src="d.jpg">)", "src", ""},
        {R"(<img/src="a.jpg">)", "src", "a.jpg"},
        {R"(<img src="open)", "src", "open"},
        {R"(<img srcset="x 2x">)", "src", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AttributeValue(c.tag, c.name), c.value) << c.tag;
}

TEST(MarkupScanTest, ElementContentCountsNestedElementsOfItsName)
{
    // Nesting counts whole names in any case, so <divx> opens nothing and the content ends at the
    // matching close. An unclosed element runs to the end, and a missing opening gives empty.
    // TextOf drops tags and folds runs of blanks and breaks into single spaces.
    const std::string page = "<div id=\"d\" class=\"x\"><div>in</div><DIV>deep<divx></DIV>"
                             "</div>after</div>";
    EXPECT_EQ(ElementContent(page, "<div id=\"d\""), "<div>in</div><DIV>deep<divx></DIV>");
    EXPECT_EQ(ElementContent("<ul id=\"t\"><li>never closed", "<ul id=\"t\""),
              "<li>never closed");
    EXPECT_EQ(ElementContent("<p>no list</p>", "<ul id=\"t\""), "");
    EXPECT_EQ(TextOf(ElementContent("<h1 a=\"1\">\n <b>Bold</b> text\n</h1>", "<h1")),
              "Bold text");
}

TEST(MarkupScanTest, TagsNamedSkipsLongerNames)
{
    // img followed by a blank, a > or the end counts, even when unclosed; imgx does not.
    EXPECT_EQ(TagsNamed("<IMG src=a><imgx><img\nsrc=b/><img", "img"),
              (std::vector<std::string>{"<IMG src=a>", "<img\nsrc=b/>", "<img"}));
}

TEST(MarkupScanTest, ScriptValuesOfAKey)
{
    // The key must stand whole and be followed by a colon; assignment with = does not count. An
    // occurrence whose value is not a quoted address, or holds <, is passed over for the next one.
    EXPECT_EQ(ScriptAddress("{\"descUrl\":\"//d/a\"}", "descUrl"), "//d/a");
    EXPECT_EQ(ScriptAddress("descUrl : p ? 'http:' : 'x', descUrl: 'https://d/b'", "descUrl"),
              "https://d/b");
    EXPECT_EQ(ScriptAddress("httpsDescUrl: '//d/c'", "DescUrl"), "");
    EXPECT_EQ(ScriptAddress("descUrl = '//d/e'", "descUrl"), "");
    EXPECT_EQ(ScriptAddress("descUrl: '//d/<x>', descUrl: '//d/f'", "descUrl"), "//d/f");

    using TList = std::vector<std::string>;
    // Entries that are not addresses, such as 'x', are dropped. An empty array gives way to a
    // later one, with \/ unescaped. A string value, a longer key or an unclosed array gives
    // nothing.
    EXPECT_EQ(ScriptAddressList("auctionImages : [\"//i/a.jpg\", 'x', 'http://i/b.jpg']",
                                "auctionImages"),
              (TList{"//i/a.jpg", "http://i/b.jpg"}));
    EXPECT_EQ(ScriptAddressList("{\"auctionImages\":[],\"auctionImages\":[\"https:\\/\\/i\\/c.jpg\"]}",
                                "auctionImages"),
              (TList{"https://i/c.jpg"}));
    EXPECT_EQ(ScriptAddressList("auctionImages: '//i/d.jpg', myauctionImages: ['//i/e.jpg']",
                                "auctionImages"),
              TList{});
    EXPECT_EQ(ScriptAddressList("auctionImages: [\"//i/unclosed.jpg", "auctionImages"), TList{});

    // Digits after a colon qualify, quoted or bare, and an empty value is passed over. = counts
    // only when the last argument is true, and trailing letters reject the number.
    EXPECT_EQ(ScriptNumber("itemId: \"\", 'itemId' : '42',", "itemId", false), "42");
    EXPECT_EQ(ScriptNumber("\"itemId\":43}", "itemId", false), "43");
    EXPECT_EQ(ScriptNumber("?itemId=44&", "itemId", false), "");
    EXPECT_EQ(ScriptNumber("?itemId=44&", "itemId", true), "44");
    EXPECT_EQ(ScriptNumber("itemId: 45abc, itemIds: 46", "itemId", false), "");
}

TEST(MarkupScanTest, ScriptStringDocumentReadsItsEscapes)
{
    // A quoted string after = is unescaped, single or double. Text that is already markup, or
    // holds no string literal, comes back unchanged.
    const struct {
        const char* name;
        std::string text;
        std::string document;
    } cases[] = {
        {"var desc", "var desc='<img src=\"a.jpg\">';", "<img src=\"a.jpg\">"},
        {"escapes", " \r\nvar desc = '<img src=\\\"b.jpg\\\"> it\\'s\\r\\n\\/';",
         "<img src=\"b.jpg\"> it's\r\n/"},
        {"double quotes", "var x=\"<p>'q'</p>\";", "<p>'q'</p>"},
        {"html", "<p><img src='c.jpg'></p>", "<p><img src='c.jpg'></p>"},
        {"not a string", "var desc = build();", "var desc = build();"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptStringDocument(c.text), c.document) << c.name;
}

}  // namespace
