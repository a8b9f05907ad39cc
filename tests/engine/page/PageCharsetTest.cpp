/*
 * Checks PageCharset, which names the charset a page's bytes are in, with an empty string meaning
 * none was found. Two conversions use its answer: PageTextAsUtf8 turns page bytes into UTF-8, and
 * LiteralInPage turns a UTF-8 literal into the byte forms it may take in such a page.
 */
#include "engine/page/PageCharset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PageCharsetTest, ByteOrderMarkThenTheFirstMetaThatNamesOne)
{
    // A byte order mark outranks any meta. Labels map as browsers read them: gbk and gb2312 become
    // GB18030, latin-1 becomes WINDOWS-1252, and a utf-16 label in an ASCII page becomes UTF-8.
    // Only the first meta before the body counts, and charset text outside a meta is ignored.
    const struct {
        const char* name;
        std::string page;
        std::string charset;
    } cases[] = {
        {"meta charset", "<head><meta charset=\"gbk\" /></head>", "GB18030"},
        {"gb2312 reads as GB18030", "<meta charset='GB2312'>", "GB18030"},
        {"http-equiv", "<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">",
         "UTF-8"},
        {"bare label", "<meta charset=big5>", "BIG5-HKSCS"},
        {"byte order mark wins", "\xEF\xBB\xBF<meta charset=\"gbk\">", "UTF-8"},
        {"utf-16 label in an ascii page", "<meta charset=\"utf-16\">", "UTF-8"},
        {"latin-1 as browsers read it", "<meta charset=iso-8859-1>", "WINDOWS-1252"},
        {"other labels for iconv", "<meta charset=\"Shift_JIS\">", "SHIFT_JIS"},
        {"first meta naming one",
         "<meta name=\"k\" content=\"x\"><meta charset=\"gbk\"><meta charset=\"utf-8\">",
         "GB18030"},
        {"meta in the body does not count", "<body><meta charset=\"gbk\">", ""},
        {"none", "<html><p>charset=gbk</p>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageCharset(c.page), c.charset) << c.name;
}

TEST(PageCharsetTest, TextIsShownInItsCharset)
{
    EXPECT_EQ(PageTextAsUtf8("\xC5\xAE\xD7\xB0", "GB18030"), "女装");
    // With no charset, or a name iconv does not know, the bytes come back untouched rather than as
    // an error.
    EXPECT_EQ(PageTextAsUtf8("\xC5\xAE\xD7\xB0", ""), "\xC5\xAE\xD7\xB0");
    EXPECT_EQ(PageTextAsUtf8("\xC5\xAE", "NO-SUCH-SET"), "\xC5\xAE");
    EXPECT_EQ(PageTextAsUtf8("a\xFF" "b", "UTF-8"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(LiteralInPage("-淘宝网", "GB18030"),
              (std::vector<std::string>{"-\xCC\xD4\xB1\xA6\xCD\xF8"}));
    // With no charset known, the literal comes in both forms the page might hold: its UTF-8 bytes
    // and the GB18030 bytes expected above. A charset that cannot spell the literal gives no form
    // at all.
    EXPECT_EQ(LiteralInPage("-淘宝网", ""),
              (std::vector<std::string>{"-淘宝网", "-\xCC\xD4\xB1\xA6\xCD\xF8"}));
    EXPECT_TRUE(LiteralInPage("淘", "WINDOWS-1252").empty());
}

}  // namespace
