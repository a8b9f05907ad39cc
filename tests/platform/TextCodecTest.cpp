/*
 * Checks the iconv round trip. Undecodable bytes become one three-byte sequence each, and either
 * direction gives nullopt for an unknown set, encoding also for text the set cannot hold.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TextCodecTest, DecodesAndEncodesThroughIconv)
{
    EXPECT_EQ(DecodeToUtf8("2014 \xC5\xAE\xD7\xB0", "GB18030"), "2014 女装");
    EXPECT_EQ(DecodeToUtf8("\xB3\x73\xA6\xE7", "BIG5-HKSCS"), "連衣");
    EXPECT_EQ(DecodeToUtf8("a\xFF\xC5", "GB18030"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(DecodeToUtf8(std::string(2000, 'x'), "UTF-8"), std::string(2000, 'x'));
    EXPECT_EQ(DecodeToUtf8("x", "NO-SUCH-SET"), std::nullopt);

    EXPECT_EQ(EncodeFromUtf8("女装", "GB18030"), "\xC5\xAE\xD7\xB0");
    EXPECT_EQ(EncodeFromUtf8("女装", "WINDOWS-1252"), std::nullopt);
    EXPECT_EQ(EncodeFromUtf8("x", "NO-SUCH-SET"), std::nullopt);
}

}  // namespace
