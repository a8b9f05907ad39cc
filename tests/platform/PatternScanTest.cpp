/*
 * Checks TPatternScan, which compiles a pattern once and hands each match in a text to a callback.
 * Matches come left to right without overlap and empty ones are skipped. A matcher failure stops
 * the scan quietly, a bad pattern throws at construction, and one const object serves several
 * threads.
 */
#include "platform/PatternScan.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Copies each reported view into a string so the list stays usable after Scan returns.
std::vector<std::string> MatchesOf(const TPatternScan& scan, const std::string& text)
{
    std::vector<std::string> matches;
    scan.Scan(text, [&](std::string_view match) { matches.emplace_back(match); });
    return matches;
}

}  // namespace

TEST(PatternScan, TakesNonEmptyMatchesLeftToRightWithoutOverlap)
{
    struct TCase {
        std::string pattern;
        std::string text;
        std::vector<std::string> matches;
    };
    // Matching ignores case, and '.' crosses newlines and takes one byte whatever it is. The next
    // search starts where a match ended, so 'aba' is found once in 'ababa', yet a lookbehind still
    // sees the text before that point.
    const TCase cases[] = {
        {"(<img .*?>)|(background=.*?>)",
         "<IMG src=a.jpg><td BACKGROUND=b.gif>\n<img\nx><Img src=\"c\nd.png\">",
         {"<IMG src=a.jpg>", "BACKGROUND=b.gif>", "<Img src=\"c\nd.png\">"}},
        {"aba", "ababa", {"aba"}},
        {"a.", "aaaaa", {"aa", "aa"}},
        {"<b>.*?</b>", "<b>1</b><B>2</B>", {"<b>1</b>", "<B>2</B>"}},
        {"(?<=a)b", "abab", {"b", "b"}},
        {"x*", "axxbx", {"xx", "x"}},
        {"a?", "bbb", {}},
        {"", "abc", {}},
        {"z", "abc", {}},
        {"a", "", {}},
        {"\xB0.", "\xB0\x61\xB0\x41", {"\xB0\x61", "\xB0\x41"}},  // bytes, not characters
        {"..", "\xff\xfe\xc3", {"\xff\xfe"}},
    };
    for (const TCase& c : cases) {
        const TPatternScan scan(c.pattern);
        EXPECT_EQ(MatchesOf(scan, c.text), c.matches) << c.pattern << " on " << c.text;
    }
}

TEST(PatternScan, MatcherErrorEndsTheScanWithTheMatchesFoundSoFar)
{
    // Nested repetition on forty a's with no b makes the matcher fail. The two x's before it are
    // kept, and the x after it is never reached.
    const TPatternScan scan("x|(a+)+b");
    const std::string text = "x x " + std::string(40, 'a') + " x";
    EXPECT_EQ(MatchesOf(scan, text), (std::vector<std::string>{"x", "x"}));
}

TEST(PatternScan, BadPatternIsRefusedAtOnce)
{
    EXPECT_THROW(TPatternScan("(<img"), std::runtime_error);
}

TEST(PatternScan, OneObjectScansOnSeveralThreadsAtOnce)
{
    const TPatternScan scan("<img .*?>");
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "<p><img src=" + std::to_string(i) + ".jpg>";
    std::vector<size_t> counts(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < counts.size(); ++t)
        threads.emplace_back([&, t] { counts[t] = MatchesOf(scan, text).size(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counts, std::vector<size_t>(counts.size(), 2000));
}
