/*
 * Tests how a picture's address becomes a file name on disk. PictureFileName takes the last part
 * of the address and makes it usable as a file name; with its third argument set, it also decodes
 * UTF-8 escapes. FitFileName cuts a name to a byte limit and keeps the extension where it can.
 * FreeFileName puts a stamp in front of a name that is already taken. Each of these gets its stamp
 * from a function passed in, so the tests pass FixedStamp and every expected name can be written
 * out in full.
 */
#include "engine/download/PictureFileName.h"
#include "engine/page/TextScan.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Fourteen digits; with the "_" that FreeFileName adds after it, a stamp prefix takes 15 bytes,
// which the long-name cases below count on.
const std::string kStamp = "20110315090507";

// Passed wherever a stamp source is taken, so every stamp the functions add is kStamp.
std::string FixedStamp()
{
    return kStamp;
}

// The query and fragment are dropped. An empty last part becomes the stamp plus ".gif", and
// "nodot", "show.php" and "style.css" also get ".gif". Control and NUL bytes each become "_". "."
// and ".." get ".gif", so they never name a folder step. Backslashes and percent escapes stay as
// they are. A name that begins like a hidden part file gets "_" in place of its leading dot, while
// ".imgarner.jpg" keeps its dot.
TEST(PictureFileName, FileNameOfAnAddress)
{
    using namespace std::string_literals;
    const struct {
        std::string address;
        std::string name;
    } cases[] = {
        {"http://h/img/Pic.JPG?x=1#top", "Pic.JPG"},
        {"http://h/C.jpg", "C.jpg"},
        {"http://h/dir/", kStamp + ".gif"},
        {"http://h/nodot", "nodot.gif"},
        {"http://h/show.php?id=3&s=2", "show.php.gif"},
        {"http://h/a.jpg&w=2", "a.jpg"},
        {"http://h/photo.jpg.php", "photo.jpg.php"},
        {"http://h/jfif-thumb.dat", "jfif-thumb.dat"},
        {"http://h/a%20b.jpg", "a%20b.jpg"},
        {"http://h/..", "...gif"},
        {"http://h/.", "..gif"},
        {"http://h/..\\..\\evil.jpg", "..\\..\\evil.jpg"},
        {"http://h/nul\0piclist.txt"s, "nul_piclist.txt.gif"},
        {"http://h/ctl\x01\x7f.png", "ctl__.png"},
        {"http://h/line\nbreak\t.jpg", "line_break_.jpg"},
        {"http://h/vector.svg", "vector.svg"},
        {"http://h/Photo.WEBP", "Photo.WEBP"},
        {"http://h/a.avif", "a.avif"},
        {"http://h/a.jxl", "a.jxl"},
        {"http://h/IMG_1.HEIC", "IMG_1.HEIC"},
        {"http://h/style.css", "style.css.gif"},
        // Named like the program's hidden part files, which a later run may clean away.
        {"http://h/.imgarner-1-2-AbC123.part.jpg", "_imgarner-1-2-AbC123.part.jpg"},
        {"http://h/.imgarner-x.part", "_imgarner-x.part.gif"},
        {"http://h/.imgarner.jpg", ".imgarner.jpg"},
    };
    // The address goes into the failure message, so a failing case can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ(PictureFileName(c.address, FixedStamp), c.name) << c.address;
}

// Readable names: UTF-8 decoded, every other rule kept.
TEST(PictureFileName, ReadableNamesDecodeUtf8Only)
{
    // Only complete, valid UTF-8 is decoded. GBK bytes, an overlong form, a surrogate, a C1
    // control and a cut-short sequence all stay encoded. A decoded "/" or control byte becomes
    // "_", and a decoded ".." still gets ".gif". "%25" gives "%", and a lone "%" with no hex
    // digits after it is kept.
    struct TCase {
        std::string address;
        std::string name;
    } cases[] = {
        {"http://a/%E7%85%A7%E7%89%87%20%E4%B8%80.jpg", "照片 一.jpg"},
        {"http://a/100%25.png", "100%.png"},
        {"http://a/a%2Fb.jpg", "a_b.jpg"},           // no separator
        {"http://a/a%0Ab%00.jpg", "a_b_.jpg"},        // no control byte
        {"http://a/%2E%2E", "...gif"},                // never a step out
        {"http://a/%B2%E2.jpg", "%B2%E2.jpg"},        // GBK, not UTF-8: stays encoded
        {"http://a/%C0%AF.jpg", "%C0%AF.jpg"},        // an overlong "/" stays encoded
        {"http://a/%ED%A0%80.jpg", "%ED%A0%80.jpg"},  // a surrogate
        {"http://a/%C2%9B31m.jpg", "%C2%9B31m.jpg"},  // a C1 control
        {"http://a/%E4%B8.jpg", "%E4%B8.jpg"},        // cut short
        {"http://a/50%.jpg", "50%.jpg"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PictureFileName(c.address, FixedStamp, true), c.name) << c.address;
    // Without the third argument the name is left encoded, the same as UrlFileName gives.
    EXPECT_EQ(PictureFileName(cases[0].address, FixedStamp), UrlFileName(cases[0].address));
    // Cut to fit, never inside a character: 80 three-byte characters into 99 bytes.
    std::string wide;
    // 80 three-byte characters make 240 bytes, 244 with ".jpg". A limit of 99 leaves 95 bytes for
    // the stem. 95 is not a multiple of 3, so the stem falls back to 93 bytes, that is, 31 whole
    // characters.
    for (int i = 0; i < 80; ++i)
        wide += "一";
    EXPECT_EQ(FitFileName(wide + ".jpg", 99), wide.substr(0, 93) + ".jpg");
}

// Worked cases: 300 'n' plus ".jpg" fits 255 as 251 'n' plus ".jpg". With no dot, the first 255
// bytes are kept. In "x." plus 300 'n', the part after the dot is cut like a stem, to 253 bytes.
TEST(PictureFileName, OverLongNamesKeepTheirExtension)
{
    const std::string longStem(300, 'n');
    const struct {
        std::string name;
        size_t maxBytes;
        std::string fitted;
    } cases[] = {
        {"short.jpg", 255, "short.jpg"},
        {std::string(255 - 4, 'n') + ".jpg", 255, std::string(251, 'n') + ".jpg"},
        {longStem + ".jpg", 255, std::string(251, 'n') + ".jpg"},
        {longStem, 255, std::string(255, 'n')},
        {"x." + longStem, 255, "x." + std::string(253, 'n')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitFileName(c.name, c.maxBytes), c.fitted) << c.name.size();
}

// A free name is used as it is. A taken name gets the stamp prefix, and after that "1_", "2_" and
// so on are added. Only the name asked for decides whether a stamp is added: a taken stamped name
// alone leaves "a.jpg" free. A long name is first fitted, and once it is taken, the stem shrinks
// to 236 so that 15 + 236 + 4 = 255.
TEST(PictureFileName, FreeNameGetsStampsInFront)
{
    const std::string s = kStamp + "_";
    const std::string longName = std::string(300, 'n') + ".jpg";
    const std::string fittedLong = std::string(251, 'n') + ".jpg";
    const struct {
        std::string fileName;
        std::set<std::string> taken;
        std::string chosen;
    } cases[] = {
        {"a.jpg", {}, "a.jpg"},
        {"a.jpg", {"a.jpg"}, s + "a.jpg"},
        {"a.jpg", {"a.jpg", s + "a.jpg"}, s + "1_a.jpg"},
        {"a.jpg", {"a.jpg", s + "a.jpg", s + "1_a.jpg"}, s + "2_a.jpg"},
        {"a.jpg", {s + "a.jpg"}, "a.jpg"},
        {longName, {}, fittedLong},
        {longName, {fittedLong}, s + std::string(236, 'n') + ".jpg"},
    };
    for (const auto& c : cases) {
        // The predicate only looks up the case's set; FreeFileName decides which names to ask
        // about.
        const auto taken = [&](const std::string& name) { return c.taken.count(name) > 0; };
        EXPECT_EQ(FreeFileName(c.fileName, 255, taken, FixedStamp), c.chosen);
    }
}

// Thousands of taken names within one second: every try is a new name that fits, and the
// search still ends.
TEST(PictureFileName, FreeNameSearchEndsWithinOneSecond)
{
    // The predicate says "taken" for the first 5000 distinct names it sees. FreeFileName must
    // therefore try 5001 different names and return the last of them. The cut-down cases make sure
    // the numbered stamps still fit the byte limit.
    const struct {
        std::string fileName;
        size_t maxBytes;
    } cases[] = {
        {"a.jpg", 255},
        {std::string(300, 'n') + ".jpg", 255},
        {std::string(100, 'n') + ".jpg", 64},
    };
    for (const auto& c : cases) {
        std::set<std::string> tried;
        const auto taken = [&](const std::string& name) {
            // Every name tried, not only the one returned, must already fit the limit.
            EXPECT_LE(name.size(), c.maxBytes);
            // insert(...).second is false for a name already seen, so any repeated try fails here.
            EXPECT_TRUE(tried.insert(name).second) << name;
            return tried.size() <= 5000;
        };
        const std::string chosen = FreeFileName(c.fileName, c.maxBytes, taken, FixedStamp);
        // Exactly 5001: the search stops at the first name answered as free.
        EXPECT_EQ(tried.size(), 5001u);
        // However the name is numbered or cut, it keeps its extension.
        EXPECT_EQ(chosen.substr(chosen.size() - 4), ".jpg");
    }
}

}  // namespace
