/*
 * Checks that TNameSet answers Contains exactly as a std::set fed the same names does, both while
 * it grows and when empty. The probes are near-duplicates that differ only in letter case, length,
 * a trailing NUL or one late byte.
 */
#include "engine/download/NameSet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Names that differ only in letter case, length, a trailing NUL or a late byte.
const std::vector<std::string> kNames = {
    "",       "a.gif", "A.gif",   "a.gif.gif", std::string("a.gif\0", 6),
    "a.giF",  "b.gif", "a.gi",    "20261215053000_a.gif", "20261215053000_1_a.gif",
    "12345678", "123456789", "1234567", "12345670",
};

TEST(NameSet, AnswersLikeAnOrderedSetWhileItGrows)
{
    std::vector<std::string> added;
    for (int i = 0; i < 3000; ++i)
        added.push_back(kNames[i % kNames.size()] + std::to_string(i / 7));
    // The bare names come last, so each probe turns true only in the final fourteen steps, and the
    // check below covers every one of those steps.
    added.insert(added.end(), kNames.begin(), kNames.end());

    TNameSet names;
    std::set<std::string> expected;
    for (size_t step = 0; step < added.size(); ++step) {
        names.Insert(added[step]);
        expected.insert(added[step]);
        if (step % 97 != 0 && step + kNames.size() < added.size())
            continue;
        for (const std::string& probe : kNames)
            ASSERT_EQ(names.Contains(probe), expected.count(probe) > 0)
                << "probe \"" << probe << "\" after " << step + 1 << " names";
        // Every 13th name added so far (0, 13, 26, ...) must still be found after later growth.
        for (size_t earlier = 0; earlier <= step; earlier += 13)
            ASSERT_TRUE(names.Contains(added[earlier])) << added[earlier];
    }
}

TEST(NameSet, EmptySetHoldsNothing)
{
    const TNameSet names;
    for (const std::string& probe : kNames)
        EXPECT_FALSE(names.Contains(probe)) << probe;
}

}  // namespace
