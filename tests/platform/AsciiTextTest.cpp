/*
 * Exercises the byte-level text helpers: trimming and blank tests, ASCII-only case folding and
 * character classes, caseless searching, strict UTF-8 reading and writing, percent escapes and
 * hex, decimal-digit checks with ReadWholeNumber, and cutting UTF-8 at a character boundary.
 * Several tests check one helper's output with another, such as AppendUtf8 against Utf8CharLength
 * and AppendPercentEscaped against PercentDecoded.
 */
#include "platform/AsciiText.h"
#include "platform/WholeNumber.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

using namespace std::string_literals;

TEST(AsciiText, TrimmedRemovesBytesUpToBlankAtBothEndsOnly)
{
    // Trimming drops bytes 0x20 and below from the two ends only. Bytes 0x7f and above stay, as do
    // blanks inside the text. The "s" literal keeps the leading zero byte in the string.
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
        // IsBlank holds exactly when trimming leaves nothing, so one table checks both helpers.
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
    // Folding looks at one byte at a time with no notion of multi-byte characters. Only 'a'-'z'
    // and 'A'-'Z' change, neighbours like '@', '[', '`' and '{' stay, and bytes 0x80 and up never
    // change.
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
    // The int value, not the char, goes to the <cctype> functions, because a negative char value
    // outside EOF is out of their range.
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        const bool cSpace = std::isspace(value) != 0 && c != '\v';
        EXPECT_EQ(IsAsciiByte(c), value < 0x80) << value;
        EXPECT_EQ(IsAsciiDigit(c), std::isdigit(value) != 0) << value;
        EXPECT_EQ(IsAsciiLower(c), std::islower(value) != 0) << value;
        EXPECT_EQ(IsAsciiLetter(c), std::isalpha(value) != 0) << value;
        EXPECT_EQ(IsAsciiAlphanumeric(c), std::isalnum(value) != 0) << value;
        EXPECT_EQ(IsAsciiWhitespace(c), cSpace) << value;
        EXPECT_EQ(IsControlByte(c), std::iscntrl(value) != 0) << value;
        // The expected value comes from stoi in base 16 on the one-character string: 'f' gives 15
        // and 'A' gives 10. A non-hex byte expects -1.
        const int hex = std::isxdigit(value) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
        EXPECT_EQ(HexDigitValue(c), hex) << value;
        // kAsciiWhitespace must hold exactly the bytes IsAsciiWhitespace accepts.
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
    // Searching "a URL(x) url(" finds the caseless "URL(" at index 2.
    EXPECT_EQ(FindIgnoringAsciiCase("a URL(x) url(", "url("), 2u);
    // Starting at index 3 skips the first match, so the next "url(" at index 9 is found.
    EXPECT_EQ(FindIgnoringAsciiCase("a URL(x) url(", "url(", 3), 9u);
    EXPECT_EQ(FindIgnoringAsciiCase("ur", "url("), std::string_view::npos);
}

TEST(AsciiText, StartsWithKeepsLetterCase)
{
    EXPECT_TRUE(StartsWith("page http://a", "page "));
    EXPECT_TRUE(StartsWith("x", ""));
    EXPECT_FALSE(StartsWith("Page ", "page "));
    EXPECT_FALSE(StartsWith("pa", "page"));
}

// Only the shortest form of a character up to U+10FFFF, never a surrogate, is one.
TEST(AsciiText, Utf8CharactersAreStrict)
{
    // Each text is paired with the byte length of its first character. 0 means no valid character
    // starts there.
    const std::pair<std::string, size_t> cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xE4\xB8\xAD", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xE0\x80\xAF", 0},      // overlong "/"
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xE4\xB8", 0},          // cut short
        {"\x80", 0},
        {"\xFF", 0},
    };
    for (const auto& [text, length] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Utf8CharLength(text, 0), length);
        // A text counts as valid only when its one character spans all of it.
        EXPECT_EQ(IsValidUtf8(text), length == text.size());
    }
    // Empty text is valid. A valid "ok" followed by a cut-short three-byte start is not.
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("ok\xE4\xB8"));
}

TEST(AsciiText, AppendUtf8WritesWhatUtf8CharLengthReads)
{
    // The code points sit at each length's edges: 0x7F/0x80 splits one and two bytes, 0x7FF/0x800
    // splits two and three, and 0xFFFF/0x10000 splits three and four. 0x10FFFF is the last
    // accepted.
    for (const uint32_t code : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0x4E2Du, 0xFFFDu, 0x10000u,
                                0x1F600u, 0x10FFFFu}) {
        SCOPED_TRACE(code);
        std::string text;
        AppendUtf8(text, code);
        EXPECT_EQ(Utf8CharLength(text, 0), text.size());
        // The expected size follows the same ranges, for example 0x4E2D gives 3 bytes and 0x1F600
        // gives 4.
        EXPECT_EQ(text.size(), code < 0x80 ? 1u : code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u);
    }
}

TEST(AsciiText, PercentDecodingTakesOnlyWholeEscapes)
{
    // Only '%' followed by two hex digits decodes. In "%%41" the first '%' is followed by "%4", so
    // it stays, and "%41" gives 'A'. A lone or short escape at the end stays as written.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},          {"%E4%B8%AD", "\xE4\xB8\xAD"}, {"%2f%2F", "//"},
        {"100%", "100%"},          {"%4", "%4"},                  {"%zz%41", "%zzA"},
        {"%%41", "%A"},            {"%00", std::string(1, '\0')}, {"", ""},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(PercentDecoded(text), decoded) << text;
}

TEST(AsciiText, HexIsTwoDigitsABytePercentInCapitals)
{
    // The explicit length 5 keeps the leading zero byte, which a plain C string would end at.
    const std::string bytes("\x00\x0A\x7F\xA5\xFF", 5);
    // HexOf writes two lower-case digits per byte. The percent escapes below use capitals, and
    // decoding them gives back the same five bytes.
    EXPECT_EQ(HexOf(bytes), "000a7fa5ff");
    std::string escaped;
    for (const char c : bytes)
        AppendPercentEscaped(escaped, static_cast<unsigned char>(c));
    EXPECT_EQ(escaped, "%00%0A%7F%A5%FF");
    EXPECT_EQ(PercentDecoded(escaped), bytes);
}

TEST(AsciiText, DigitsAndWholeNumbersTakeDecimalDigitsAlone)
{
    const struct {
        const char* text;
        bool digits;
        bool inRange;  // from 1 to 86400
    } cases[] = {
        {"1", true, true},       {"86400", true, true},  {"86401", true, false},
        {"0", true, false},      {"007", true, true},    {"", false, false},
        {"+5", false, false},    {" 5", false, false},   {"5s", false, false},
        {"\xD9\xA5", false, false},  // ARABIC-INDIC FIVE
        {"9999999999", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Digits means non-empty and only '0'-'9'. A sign, a space, a suffix or a non-ASCII digit
        // is refused.
        EXPECT_EQ(IsAsciiDigits(c.text), c.digits);
        int value = -1;
        // The accepted range is 1 to kMostGivenSeconds. "0" is digits but below the range, "007"
        // reads as 7, and "9999999999" is refused even though it is all digits.
        EXPECT_EQ(ReadWholeNumber(c.text, 1, kMostGivenSeconds, value), c.inRange);
    }
}

TEST(AsciiText, CutUtf8EndsOnACharacterBoundary)
{
    const std::string text = "ab\xE4\xB8\xAD\xF0\x9F\x98\x80";  // "ab", U+4E2D, U+1F600
    // Byte offsets run as follows: "ab" is 0-1, U+4E2D is 2-4 and U+1F600 is 5-8. A limit of 3 or
    // 4 would split the three-byte character, so the cut falls back to 2. A limit of 8 would split
    // the four-byte one.
    const std::pair<size_t, std::string> cases[] = {
        {0, ""},           {2, "ab"},          {3, "ab"},
        {4, "ab"},         {5, "ab\xE4\xB8\xAD"}, {8, "ab\xE4\xB8\xAD"},
        {9, text},         {50, text},
    };
    for (const auto& [maxBytes, cut] : cases) {
        SCOPED_TRACE(maxBytes);
        EXPECT_EQ(CutUtf8(text, maxBytes), cut);
        // Every cut must itself be valid UTF-8.
        EXPECT_TRUE(IsValidUtf8(CutUtf8(text, maxBytes)));
    }
}
