/*
 * Checks the byte-wise text helpers. Pos gives a 1-based position with 0 for no match, and
 * Contains follows it. ReplaceAll replaces in one left-to-right pass. TimeStamp and LogTime give
 * fixed-width clock texts, ExtractBetween takes the text between caseless markers, and UrlFileName
 * takes an address's last segment. Matching is by bytes, so a match may begin inside a double-byte
 * character.
 */
#include "engine/page/TextScan.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::string_literals;

namespace {

// Empty text is not all digits, so an empty part fails the check.
bool AllDigits(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

// Callers assert the text's size first, so every start position lies within it before substr and
// atoi read the digits.
int Number(const std::string& text, size_t at, size_t length)
{
    return std::atoi(text.substr(at, length).c_str());
}

}  // namespace

TEST(utTextScan, PosFindsTheFirstExactOccurrence)
{
    struct TCase {
        std::string sub;
        std::string text;
        size_t pos;
    };
    // The search is exact in case and bytes, an embedded NUL included. An empty sub or empty text
    // gives 0.
    const TCase cases[] = {
        {"b", "abc", 2},
        {"bc", "abcbc", 2},
        {"abc", "abc", 1},
        {"B", "abc", 0},
        {"x", "abc", 0},
        {"abcd", "abc", 0},
        {"", "abc", 0},
        {"a", "", 0},
        {"", "", 0},
        {"\x41", "\xB0\x41", 2},  // may begin at the second byte of a double-byte character
        {"\0"s, "a\0"s, 2},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Pos(c.sub, c.text), c.pos) << c.sub << " in " << c.text;
        // Contains takes the text first and is true exactly when Pos is nonzero.
        EXPECT_EQ(Contains(c.text, c.sub), c.pos > 0) << c.sub << " in " << c.text;
    }
}

TEST(utTextScan, ReplaceAllGoesLeftToRightWithoutOverlapOrRescan)
{
    struct TCase {
        std::string text;
        std::string from;
        std::string to;
        std::string result;
    };
    // Replacements are never searched again: "xx" with x→xy gives "xyxy", and "aaa" with aa→b
    // takes only the first two a's. An empty from leaves the text as it is.
    const TCase cases[] = {
        {"http://host/http://x", "http://", "", "host/x"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "b", "bb", "abbc"},
        {"xx", "x", "xy", "xyxy"},
        {"aBc", "b", "x", "aBc"},
        {"\"a\" \"b\"", "\"", "", "a b"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"abc", "abc", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result)
            << c.text << " " << c.from << " -> " << c.to;
}

TEST(utTextScan, TimeTextsHaveTheirFixedShapes)
{
    // Positions 0-3 hold a year of at least 2000, 4-5 the month, 6-7 the day and 8-9 the hour; the
    // last four are only checked to be digits.
    const std::string stamp = TimeStamp();
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_TRUE(AllDigits(stamp)) << stamp;
    EXPECT_GE(Number(stamp, 0, 4), 2000);
    EXPECT_GE(Number(stamp, 4, 2), 1);
    EXPECT_LE(Number(stamp, 4, 2), 12);
    EXPECT_GE(Number(stamp, 6, 2), 1);
    EXPECT_LE(Number(stamp, 6, 2), 31);
    EXPECT_LE(Number(stamp, 8, 2), 23);

    // LogTime is HH:MM:SS; the hour and minute are range-checked, the seconds only as digits.
    const std::string time = LogTime();
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    EXPECT_TRUE(AllDigits(time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2))) << time;
    EXPECT_LE(Number(time, 0, 2), 23);
    EXPECT_LE(Number(time, 3, 2), 59);
}

TEST(utTextScan, ExtractBetweenFindsMarkersCaselessAndKeepsTheTextsCase)
{
    struct TCase {
        std::string text;
        std::string start;
        std::string end;
        std::string between;
    };
    // The first start marker counts and the end marker is the first one after it. A missing or
    // empty marker gives empty text, and the text between keeps its own case.
    const TCase cases[] = {
        {"xx SRC=Pic.JPG> yy", "src=", ">", "Pic.JPG"},
        {"<B>Bold</b>", "<b>", "</B>", "Bold"},
        {"a[1]b[2]", "[", "]", "1"},
        {"[a[b]", "[", "]", "a[b"},
        {"x>y src=z", "src=", ">", ""},
        {"x>y src=z>", "src=", ">", "z"},
        {"nothing here>", "src=", ">", ""},
        {"src=>", "src=", ">", ""},
        {"src=abc", "src=", ">", ""},
        {"aba", "ab", "ba", ""},  // the end marker is looked for only after the start marker
        {"aXa", "a", "a", "X"},
        {"src=\xB0\x61\xB0\x41>", "SRC=", ">", "\xB0\x61\xB0\x41"},
        {"abc", "", "c", ""},
        {"abc", "a", "", ""},
        {"", "a", "b", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExtractBetween(c.text, c.start, c.end), c.between)
            << c.text << " between " << c.start << " and " << c.end;
}

TEST(utTextScan, UrlFileNameTakesTheLastSegmentCutAtQueryFragmentAndAmpersand)
{
    // The name is cut at the first ?, # or & after the last slash, with blanks and line ends
    // trimmed at both ends. An address with no path gives the host itself.
    const std::pair<std::string, std::string> cases[] = {
        {"http://host/img/p1.jpg?x=1#top", "p1.jpg"},
        {"http://host/show.php?id=3&s=2", "show.php"},
        {"http://host/a.jpg&w=2", "a.jpg"},
        {"http://host/a.jpg#x?y", "a.jpg"},
        {"http://host/p.jpg?", "p.jpg"},
        {"http://host/img/", ""},
        {"http://host", "host"},
        {"p1.jpg", "p1.jpg"},
        {"http://host/a%20b.jpg", "a%20b.jpg"},
        {"http://host/p.jpg \r\n", "p.jpg"},
        {"http://host/ a b.jpg ", "a b.jpg"},
        {"http://host/dir?u=/x/y.jpg", "y.jpg"},  // the last "/" may stand in the query
        {"http://host/\xD6\xD0.jpg", "\xD6\xD0.jpg"},
        {"", ""},
    };
    for (const auto& [address, name] : cases)
        EXPECT_EQ(UrlFileName(address), name) << address;
}
