/*
 * Checks DisplayString's decoding rule. Bytes that are valid UTF-8 show as UTF-8, any other bytes
 * are read as GB18030, and an embedded zero byte is kept inside the text rather than ending it.
 */
#include "app/DisplayString.h"
#include "WindowTestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayStringTest, ShowsUtf8AsUtf8AndEverythingElseAsGb18030)
{
    struct TCase {
        std::string bytes;
        QString shown;
    };
    const TCase cases[] = {
        {"", ""},
        {"http://127.0.0.1/a.jpg", "http://127.0.0.1/a.jpg"},
        {"全部下载完成", QStringLiteral("全部下载完成")},
        {"\xc8\xab\xb2\xbf\xcf\xc2\xd4\xd8", QStringLiteral("全部下载")},
        {"title \xc8\xab\xb2\xbf!", QStringLiteral("title 全部!")},
        {std::string("a\0b", 3), QString::fromLatin1("a\0b", 3)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DisplayString(c.bytes), c.shown) << c.bytes;
}

}  // namespace
