// What a picture's first bytes say, and which pictures the rules keep.
#include "engine/download/PictureFilter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Turns integer values into raw bytes, each narrowed to char, so high bytes can be listed as
// numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Adds 64 zero bytes, so that a fixed-size read past the header stays inside the string.
std::string Padded(std::string head)
{
    return head + std::string(64, '\0');
}

// A JPEG cut before its frame is still named jpg, only with no size. The ICO case expects 256 for
// both sides. Empty input leaves the Format empty and both sides at 0.
TEST(PictureFilter, ReadsFormatAndSizeFromTheHeaderAlone)
{
    struct TCase {
        const char* name;
        std::string head;
        std::string format;
        int width, height;
    } cases[] = {
        {"jpeg frame", Padded(Bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 100, 0, 200, 3, 1, 0x11,
                                     0, 2, 0x11, 0, 3, 0x11, 0})),
         "jpg", 200, 100},
        {"jpeg cut before its frame", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16}), "jpg", 0, 0},
        {"webp lossy", Padded("RIFF" + Bytes({0, 0, 0, 0}) + "WEBPVP8 " + Bytes({0, 0, 0, 0}) +
                              Bytes({0, 0, 0, 0x9d, 0x01, 0x2a, 0x40, 0x01, 0xF0, 0x00})),
         "webp", 320, 240},
        {"webp lossless", Padded("RIFF" + Bytes({0, 0, 0, 0}) + "WEBPVP8L" + Bytes({0, 0, 0, 0}) +
                                 Bytes({0x2f, 0x0F, 0xC0, 0x07, 0})),
         "webp", 16, 32},
        {"avif", Padded(Bytes({0, 0, 0, 0x1c}) + "ftypavif" + std::string(16, '\0') + "meta" +
                        std::string(8, '\0') + "ispe" + Bytes({0, 0, 0, 0, 0, 0, 3, 0xC0, 0,
                                                               0, 2, 0x1C})),
         "avif", 960, 540},
        {"icon of 256", Padded(Bytes({0, 0, 1, 0, 1, 0, 0, 0})), "ico", 256, 256},
        {"bmp", Padded("BM" + std::string(8, '\0') +
                       Bytes({54, 0, 0, 0, 40, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 1, 0, 24, 0})),
         "bmp", 7, 5},
        {"svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">", "svg", 0,
         0},
        {"html error page", "<html><body>Not found</body></html>", "", 0, 0},
        {"empty", "", "", 0, 0},
    };
    // A fresh TPictureFacts per case, so an expected 0 really means nothing was read.
    for (const TCase& c : cases) {
        TPictureFacts facts;
        ReadPictureHeader(c.head, facts);
        EXPECT_EQ(facts.Format, c.format) << c.name;
        EXPECT_EQ(facts.Width, c.width) << c.name;
        EXPECT_EQ(facts.Height, c.height) << c.name;
    }
}

// A rule given a longer name, the window's type filter and the sniffer's facts must all say
// the same name for one format.
TEST(PictureFilter, EveryNameOfAFormatShortensToAKnownOne)
{
    // Every known name must shorten to itself.
    const std::vector<std::string>& known = KnownPictureFormats();
    for (const std::string& format : known)
        EXPECT_EQ(ShortFormatName(format), format);
    const struct {
        const char* name;
        std::string format;
        bool isKnown;
    } cases[] = {
        {"JPEG", "jpg", true}, {"jpe", "jpg", true}, {"TIFF", "tif", true},
        {"Tif", "tif", true},  {"svgz", "svg", true}, {"PNG", "png", true},
        {"pcx", "pcx", false}, {"", "", false},
    };
    // SCOPED_TRACE names the spelling being tried in any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortFormatName(c.name), c.format);
        EXPECT_EQ(std::find(known.begin(), known.end(), c.format) != known.end(), c.isKnown);
    }
}

// The facts taken from the bytes as they pass, in pieces of any size, are those a read of
// the whole file gives; a JPEG's frame behind a large EXIF block is still found.
TEST(PictureFilter, FactsTakenInPassingAreThoseOfTheFile)
{
    // The frame whose width, 200, the JPEG cases expect.
    const std::string frame = Bytes({0xFF, 0xC0, 0, 17, 8, 0, 100, 0, 200, 3, 1, 0x11, 0, 2,
                                     0x11, 0, 3, 0x11, 0});
    // An EXIF segment large enough that two of them push the frame far past the opening bytes.
    const std::string exif = Bytes({0xFF, 0xE1, 0xFF, 0xF0}) + std::string(0xFFEE, 'e');
    struct TCase {
        const char* name;
        std::string body;
        int width;
    } cases[] = {
        {"jpeg", Bytes({0xFF, 0xD8}) + frame + std::string(50000, 'j'), 200},
        {"jpeg behind exif", Bytes({0xFF, 0xD8}) + exif + exif + frame + std::string(9000, 'j'),
         200},
        {"webp", "RIFF" + Bytes({0, 0, 0, 0}) + "WEBPVP8L" + Bytes({0, 0, 0, 0}) +
                     Bytes({0x2f, 0x0F, 0xC0, 0x07, 0}) + std::string(3000, 'w'), 16},
        {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">" + std::string(5000, ' ') + "</svg>",
         0},
        {"empty", "", 0},
    };
    TTempFolder temp;
    for (const TCase& c : cases) {
        WriteBytes(temp / "file", c.body);
        const TPictureFacts read = ReadPictureFacts(temp / "file");
        EXPECT_EQ(read.Width, c.width) << c.name;
        // The piece sizes are 1 byte, 7 bytes, 16384 bytes, and one call holding the whole body.
        // The facts must come out the same however the bytes are split.
        for (const size_t piece : {size_t(1), size_t(7), size_t(16384), c.body.size() + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TPictureFactsReader reader;
            for (size_t at = 0; at < c.body.size(); at += piece)
                reader.Take(c.body.data() + at, std::min(piece, c.body.size() - at));
            const TPictureFacts taken = reader.Finish();
            EXPECT_EQ(taken.Bytes, read.Bytes);
            EXPECT_EQ(taken.Sha256, read.Sha256);
            EXPECT_EQ(taken.Format, read.Format);
            EXPECT_EQ(taken.Width, read.Width);
            EXPECT_EQ(taken.Height, read.Height);
        }
    }
}

// Bytes a folder held before the process wrote to it are known under their file's name,
// the picture's own name first; a file the folder no longer holds as listed is none.
TEST(PictureFilter, AFolderListedBeforeItsWritesKnowsItsEarlierFiles)
{
    TTempFolder temp;
    // A trailing "/", and file paths built as folder plus name. NoteFolder, EarlierFile and the
    // picture paths thus all use one spelling of the folder.
    const std::string folder = temp.Path() + "/";
    // one.png and two.png hold the same bytes. gone.png is removed after the listing. other.png's
    // bytes appear in no other file.
    WriteBytes(temp / "one.png", "same bytes");
    WriteBytes(temp / "two.png", "same bytes");
    WriteBytes(temp / "gone.png", "gone bytes");
    WriteBytes(temp / "other.png", "other byte");
    TSavedBytes saved;
    // The folder is listed at this point. later.png, written after it, is not counted among its
    // earlier files.
    saved.NoteFolder(folder);
    WriteBytes(temp / "later.png", "later byte");
    std::remove((temp / "gone.png").c_str());
    // Facts come from the streaming reader, with SHA-256 on, as when a download passes through.
    const auto factsOf = [](const std::string& bytes) {
        TPictureFactsReader reader;
        reader.Take(bytes.data(), bytes.size());
        return reader.Finish();
    };
    // Of two earlier files with these bytes, the one at the picture's own path is returned.
    EXPECT_EQ(saved.EarlierFile(factsOf("same bytes"), folder, folder + "two.png"),
              folder + "two.png");
    // With no own path, some earlier file is returned; the test does not fix which one.
    EXPECT_NE(saved.EarlierFile(factsOf("same bytes"), folder, ""), "");
    // gone.png was listed but no longer exists, so its bytes match nothing.
    EXPECT_EQ(saved.EarlierFile(factsOf("gone bytes"), folder, ""), "");
    EXPECT_EQ(saved.EarlierFile(factsOf("later byte"), folder, ""), "");
    // A folder that was never noted knows no earlier files.
    EXPECT_EQ(saved.EarlierFile(factsOf("same bytes"), temp / "elsewhere/", ""), "");

    // With SkipRepeats on, bytes that match an earlier file are not kept. The reason names that
    // file, and File holds its full path.
    TPictureRules rules;
    rules.SkipRepeats = true;
    const TPictureVerdict verdict =
        JudgePicture(factsOf("other byte"), rules, saved, folder + "new.png", "");
    EXPECT_EQ(verdict.Reason, "与已有的 other.png 内容相同");
    EXPECT_EQ(JudgePicture(factsOf("other byte"), rules, saved, folder + "x.png", "").File,
              folder + "other.png");
    // later.png's bytes were written after the listing, so a picture with them is kept.
    EXPECT_TRUE(JudgePicture(factsOf("later byte"), rules, saved, folder + "l.png", "").Keep);
}

TEST(PictureFilter, JudgesByTheRulesThenByTheBytesSavedBefore)
{
    TTempFolder temp;
    WriteBytes(temp / "there.png", "same bytes");
    // The ten bytes are read back from disk to give the reference size and hash.
    const TPictureFacts same = ReadPictureFacts(temp / "there.png");
    ASSERT_EQ(same.Bytes, 10);
    EXPECT_EQ(same.Sha256, "58100dc8fc06562ce3e578231dc948e083520ee49c4b4ee5a5a28bb4b4003feb");
    // A file that cannot be read reports -1 bytes, not 0.
    EXPECT_EQ(ReadPictureFacts(temp / "missing.png").Bytes, -1);

    TPictureRules rules;
    rules.SkipRepeats = true;
    // No folder has been noted. Repeats can only come from the existing-file argument and from
    // pictures judged earlier in this test.
    TSavedBytes saved;
    // The file already there with these bytes is kept; it is then the first of them.
    TPictureVerdict verdict = JudgePicture(same, rules, saved, temp / "new.png",
                                           temp / "there.png");
    EXPECT_FALSE(verdict.Keep);
    EXPECT_EQ(verdict.Reason, "与已有的 there.png 内容相同");
    EXPECT_EQ(verdict.File, temp / "there.png");
    verdict = JudgePicture(same, rules, saved, temp / "other.png", "");
    EXPECT_EQ(verdict.Reason, "与 there.png 内容相同");

    // A copy with another hash, format and size, so it matches nothing judged so far.
    TPictureFacts other = same;
    other.Sha256 = std::string(64, 'a');
    other.Format = "gif";
    other.Width = other.Height = 2;
    // Kept, since its hash differs from there.png's. It is then counted under a.gif, so b.gif with
    // the same facts gets a.gif as File.
    EXPECT_TRUE(JudgePicture(other, rules, saved, temp / "a.gif", temp / "there.png").Keep);
    EXPECT_EQ(JudgePicture(other, rules, saved, temp / "b.gif", "").File, temp / "a.gif");
    // With SkipTiny on and SkipRepeats off, a 2x2 picture is refused with a size reason, while one
    // 3 pixels wide is kept.
    rules.SkipTiny = true;
    rules.SkipRepeats = false;
    EXPECT_EQ(JudgePicture(other, rules, saved, temp / "c.gif", "").Reason, "2x2 的跟踪像素");
    other.Width = 3;
    EXPECT_TRUE(JudgePicture(other, rules, saved, temp / "c.gif", "").Keep);
}

}  // namespace
