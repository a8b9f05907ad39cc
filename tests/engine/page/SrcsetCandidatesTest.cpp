#include "engine/page/SrcsetCandidates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SrcsetCandidates, TheLargestCandidate)
{
    const struct {
        std::string srcset;
        std::string largest;  // empty: none
    } cases[] = {
        {"a.jpg 480w, b.jpg 800w, c.jpg 640w", "b.jpg"},
        {"a.jpg, b.jpg 2x, c.jpg 1.5x", "b.jpg"},
        {"a.jpg", "a.jpg"},
        {"  a.jpg 100w ,\n\tb.jpg 200w  ", "b.jpg"},
        {"/c/w_100,h_100/a.jpg 100w, /c/w_900,h_900/a.jpg 900w", "/c/w_900,h_900/a.jpg"},
        {"a.jpg,, b.jpg,", "a.jpg"},
        {"a.jpg 100w 50h, b.jpg 90w", "a.jpg"},
        {"a.jpg junk, b.jpg -3w, c.jpg 0x", "a.jpg"},
        {"a.jpg 2x, b.jpg 300w", "b.jpg"},
        {"x.jpg (1px) 10w, y.jpg 20w", "y.jpg"},
        {"", ""},
        {" , ,, ", ""},
    };
    for (const auto& c : cases) {
        const auto candidates = SrcsetCandidates(c.srcset);
        const TSrcsetCandidate* largest = LargestCandidate(candidates);
        EXPECT_EQ(largest ? largest->url : std::string(), c.largest) << c.srcset;
    }
}

}  // namespace
