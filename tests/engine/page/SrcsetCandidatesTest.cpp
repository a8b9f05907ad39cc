/*
 * Checks srcset handling. SrcsetCandidates splits a srcset attribute into candidates, and
 * LargestCandidate picks one of them or gives null. PictureSourceOf gives a <picture> source its
 * own pick, and WidestCandidate chooses across several sources by width. URLs are compared, with
 * an empty string where no candidate is chosen.
 */
#include "engine/page/SrcsetCandidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SrcsetCandidates, TheLargestCandidate)
{
    // A width beats any density ("a.jpg 2x, b.jpg 300w" gives b.jpg), and no descriptor ranks
    // below 2x. Commas inside a URL stay in it, and empty items between commas are skipped.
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

// A <picture> shows the widest candidate of all its sources with widths; a source without
// any keeps its own pick.
TEST(SrcsetCandidates, TheWidestOverAPicturesSources)
{
    // picks holds each source's own pick. It is empty for a source with widths, which
    // WidestCandidate decides, and among equal widths the first one met wins.
    const struct {
        const char* name;
        std::vector<std::string> srcsets;
        std::string widest;  // empty: none
        std::vector<std::string> picks;
    } cases[] = {
        {"over sources", {"a.jpg 400w, b.jpg 800w", "c.jpg 1200w"}, "c.jpg", {"", ""}},
        {"first of equals", {"a.jpg 800w", "b.jpg 800w, c.jpg 10w"}, "a.jpg", {"", ""}},
        {"a source without widths", {"a.jpg 2x, b.jpg", "c.jpg 300w"}, "c.jpg", {"a.jpg", ""}},
        {"no widths at all", {"a.jpg", "b.jpg 1x, c.jpg 3x"}, "", {"a.jpg", "c.jpg"}},
        {"an empty srcset", {""}, "", {""}},
        {"no source", {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPictureSource> sources;
        std::vector<std::string> picks;
        for (const std::string& srcset : c.srcsets) {
            sources.push_back(PictureSourceOf(srcset));
            picks.push_back(sources.back().pick);
        }
        const TSrcsetCandidate* widest = WidestCandidate(sources);
        EXPECT_EQ(widest ? widest->url : std::string(), c.widest);
        EXPECT_EQ(picks, c.picks);
    }
}

}  // namespace
