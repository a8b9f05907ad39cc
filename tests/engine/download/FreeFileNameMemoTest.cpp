/*
 * Checks that FreeFileName with a TFreeNameMemo gives exactly the names the search gives without
 * one. The runs use a controlled clock and a set of names already taken, and every given name
 * becomes taken at once. A second test checks that the memo still gives the full search's answers
 * after a search whose clock stepped while it tried names.
 */
#include "engine/download/PictureFileName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct TNamingCase {
    const char* what;
    std::vector<std::string> fileNames;  // asked for in this order
    size_t maxBytes;
    // Controls how often the stamp source returns a new value.
    size_t namesPerStamp;                // the clock moves on after this many names
    std::set<std::string> onDisk;        // taken before the first name is given
};

// Names for every request in turn, each given one held taken from then on.
std::vector<std::string> GiveNames(const TNamingCase& c, TFreeNameMemo* memo)
{
    // Each call starts from a copy of onDisk, so the memo run and the plain run see the same disk.
    std::set<std::string> taken = c.onDisk;
    std::vector<std::string> given;
    // The stamp depends on how many names were given: with namesPerStamp 7, names 0 to 6 see stamp
    // "20261215000000" and names 7 to 13 see "20261215000001".
    const TStampSource stamp = [&] {
        return "2026121500000" + std::to_string(given.size() / c.namesPerStamp);
    };
    const TNameTaken isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
    for (const std::string& fileName : c.fileNames) {
        given.push_back(FreeFileName(fileName, c.maxBytes, isTaken, stamp, memo));
        // Marking each given name taken stands in for the file being written before the next
        // request.
        taken.insert(given.back());
    }
    return given;
}

std::vector<std::string> Repeat(const std::string& name, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), name);
}

std::vector<std::string> Alternate(const std::string& a, const std::string& b, int times)
{
    std::vector<std::string> names;
    for (int i = 0; i < times; ++i)
        names.push_back(i % 2 ? b : a);
    return names;
}

TEST(FreeFileNameMemo, GivesTheSameNamesAsTheFullSearch)
{
    const std::string longName(120, 'n');
    const std::vector<TNamingCase> cases = {
        {"one name many times in one second", Repeat("show.php.gif", 300), 255, 1000, {}},
        {"the clock moves on between names", Repeat("show.php.gif", 300), 255, 7, {}},
        {"two names in turn", Alternate("a.gif", "b.jpg", 200), 255, 1000, {}},
        {"a long name goes to numbers at once", Repeat(longName + ".jpg", 100), 200, 1000,
         {}},
        {"a narrow folder", Repeat("x.gif", 100), 20, 1000, {}},
        {"numbered files of an earlier run", Repeat("p.gif", 60), 64, 1000,
         {"p.gif", "20261215000000_1_p.gif", "20261215000000_2_p.gif",
          "20261215000000_5_p.gif", "20261215000000_40_p.gif"}},
    };
    for (const TNamingCase& c : cases) {
        // A fresh memo per case keeps one case's knowledge from reaching the next.
        TFreeNameMemo memo;
        const std::vector<std::string> withMemo = GiveNames(c, &memo);
        EXPECT_EQ(withMemo, GiveNames(c, nullptr)) << c.what;
        // An equal set size proves no name was given twice.
        EXPECT_EQ(std::set<std::string>(withMemo.begin(), withMemo.end()).size(),
                  withMemo.size()) << c.what;
    }
}

// A search whose clock steps while it tries has not tried every name of either stamp:
// later searches under each stamp must still try them.
TEST(FreeFileNameMemo, SkipsOnlyTriesKnownTakenUnderTheSameStamp)
{
    const std::string t0 = "20261215000000";
    const std::string t1 = "20261215000001";
    const std::string s0 = t0 + "_";
    const std::string s1 = t1 + "_";
    std::set<std::string> taken = {"q.gif",        s0 + "q.gif",   s0 + "1_q.gif",
                                   s0 + "2_q.gif", s0 + "3_q.gif", s1 + "q.gif",
                                   s1 + "1_q.gif", s1 + "4_q.gif"};
    const TNameTaken isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
    TFreeNameMemo memo;
    int calls = 0;
    // The first four stamp calls return t0 and the later ones t1, so the clock steps partway
    // through this search.
    const TStampSource stepping = [&] { return ++calls <= 4 ? t0 : t1; };
    const std::string stepped = FreeFileName("q.gif", 64, isTaken, stepping, &memo);
    EXPECT_EQ(stepped, s1 + "5_q.gif");
    // The name is marked taken, as the written file would be, before the memo is used again.
    taken.insert(stepped);

    // Under each stamp, the memo left by the stepped search must give what a search without any
    // memo gives.
    for (const std::string& now : {t0, t1}) {
        const TStampSource fixed = [&] { return now; };
        EXPECT_EQ(FreeFileName("q.gif", 64, isTaken, fixed, &memo),
                  FreeFileName("q.gif", 64, isTaken, fixed, nullptr)) << now;
    }
}

}  // namespace
