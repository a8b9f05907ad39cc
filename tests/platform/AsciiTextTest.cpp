#include "platform/AsciiText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

using namespace std::string_literals;

TEST(AsciiText, TrimmedRemovesBytesUpToBlankAtBothEndsOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"  abc  ", "abc"},
        {" \t\r\n \x0b\x0c", ""},
        {"", ""},
        {"\0\x01x y\x1f\x20"s, "x y"},
        {"\xB0\xA1x\xA1 ", "\xB0\xA1x\xA1"},  // a double-byte character at the start stays
        {" \x7f\x80\xff ", "\x7f\x80\xff"},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(Trimmed(text), trimmed) << text;
        EXPECT_EQ(IsBlank(text), trimmed.empty()) << text;
    }
}

TEST(AsciiText, FoldingTouchesAsciiLetterBytesOnly)
{
    struct TCase {
        std::string text;
        std::string upper;
        std::string lower;
    };
    const TCase cases[] = {
        {"abcXYZ09@[`{", "ABCXYZ09@[`{", "abcxyz09@[`{"},
        {"\xB0\x61\xC4\x5A", "\xB0\x41\xC4\x5A", "\xB0\x61\xC4\x7A"},  // second bytes fold
        {"\xE0\xC0\xFF\xB5", "\xE0\xC0\xFF\xB5", "\xE0\xC0\xFF\xB5"},
        {"a\0B"s, "A\0B"s, "a\0b"s},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(UpperAscii(c.text), c.upper) << c.text;
        EXPECT_EQ(LowerAscii(c.text), c.lower) << c.text;
    }
}

// Every byte, against the C library's classes in the "C" locale (whose space class also
// holds the vertical tab, which markup does not count as a blank).
TEST(AsciiText, CharacterClassesMatchTheCLocaleOnEveryByte)
{
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool cSpace = std::isspace(value) != 0 && c != '\v';
        EXPECT_EQ(IsAsciiByte(c), value < 0x80) << value;
        EXPECT_EQ(IsAsciiDigit(c), std::isdigit(value) != 0) << value;
        EXPECT_EQ(IsAsciiLower(c), std::islower(value) != 0) << value;
        EXPECT_EQ(IsAsciiLetter(c), std::isalpha(value) != 0) << value;
        EXPECT_EQ(IsAsciiAlphanumeric(c), std::isalnum(value) != 0) << value;
        EXPECT_EQ(IsAsciiWhitespace(c), cSpace) << value;
        EXPECT_EQ(std::string_view(kAsciiWhitespace).find(c) != std::string_view::npos, cSpace)
            << value;
    }
}

TEST(AsciiText, CaselessComparisonsFoldAsciiLettersOnly)
{
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("DATA:image/png", "data:"));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("abc", ""));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("dat", "data:"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("\xC4\x41", "\xE4\x61"));  // no Latin-1 folding
    EXPECT_TRUE(EqualIgnoringAsciiCase("BackGround", "background"));
    EXPECT_FALSE(EqualIgnoringAsciiCase("style ", "style"));
    EXPECT_EQ(FindIgnoringAsciiCase("a URL(x) url(", "url("), 2u);
    EXPECT_EQ(FindIgnoringAsciiCase("a URL(x) url(", "url(", 3), 9u);
    EXPECT_EQ(FindIgnoringAsciiCase("ur", "url("), std::string_view::npos);
}
