// What a picture's bytes say: its format and size from the header, its hash.
#include "engine/download/PictureFacts.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a byte string from integer values, each narrowed to char, so that header bytes above 0x7F
// can be written as plain numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Adds 64 zero bytes after a header, so a parser that reads a fixed span past the header still
// finds bytes there. The cases left unpadded test input that is cut short.
std::string Padded(std::string head)
{
    return head + std::string(64, '\0');
}

// Each case gives only the first bytes of a file. A recognised format whose size lies beyond those
// bytes still gets its Format, with Width and Height left at 0. Text that is not a picture, such
// as an HTML error page, gets an empty Format.
TEST(PictureFacts, ReadsFormatAndSizeFromTheHeaderAlone)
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
    // Every case starts from a fresh default TPictureFacts, so no value from an earlier case can
    // pass for one just read.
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
TEST(PictureFacts, EveryNameOfAFormatShortensToAKnownOne)
{
    // Each known format must already be in its short form, so shortening it gives the same text
    // back.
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
    // Shortening ignores case and maps other spellings to one name. "pcx" comes back unchanged but
    // is not in the known list. Empty text stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortFormatName(c.name), c.format);
        EXPECT_EQ(std::find(known.begin(), known.end(), c.format) != known.end(), c.isKnown);
    }
}

// The facts taken from the bytes as they pass, in pieces of any size, are those a read of
// the whole file gives; a JPEG's frame behind a large EXIF block is still found.
TEST(PictureFacts, FactsTakenInPassingAreThoseOfTheFile)
{
    // A JPEG frame segment; the cases below expect a width of 200 from it.
    const std::string frame = Bytes({0xFF, 0xC0, 0, 17, 8, 0, 100, 0, 200, 3, 1, 0x11, 0, 2,
                                     0x11, 0, 3, 0x11, 0});
    // A large EXIF segment. Two of them in front of the frame put it far from the start, so the
    // frame is found only if whole segments are stepped over.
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
    // One file in the temporary folder is rewritten for each case.
    TTempFolder temp;
    for (const TCase& c : cases) {
        WriteBytes(temp / "file", c.body);
        // Reading the whole file from disk gives the reference facts that every streamed read must
        // match.
        const TPictureFacts read = ReadPictureFacts(temp / "file");
        EXPECT_EQ(read.Width, c.width) << c.name;
        // Pieces of 1 and 7 bytes split header fields across Take calls. 16384 splits the larger
        // bodies into big blocks, and body size + 1 hands the whole body over in one call. For the
        // empty body the loop never runs, and Finish is called with no Take at all.
        for (const size_t piece : {size_t(1), size_t(7), size_t(16384), c.body.size() + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TPictureFactsReader reader;
            for (size_t at = 0; at < c.body.size(); at += piece)
                reader.Take(c.body.data() + at, std::min(piece, c.body.size() - at));
            const TPictureFacts taken = reader.Finish();
            EXPECT_EQ(taken.Bytes, read.Bytes);
            EXPECT_EQ(taken.FastHash, read.FastHash);
            EXPECT_EQ(taken.Sha256, read.Sha256);
            EXPECT_EQ(taken.Format, read.Format);
            EXPECT_EQ(taken.Width, read.Width);
            EXPECT_EQ(taken.Height, read.Height);
        }
        // SHA-256 only when asked for; the fast hash always.
        TPictureFactsReader fastOnly(false);
        fastOnly.Take(c.body.data(), c.body.size());
        const TPictureFacts fast = fastOnly.Finish();
        EXPECT_EQ(fast.FastHash, read.FastHash) << c.name;
        EXPECT_EQ(fast.Bytes, read.Bytes) << c.name;
        EXPECT_EQ(fast.Sha256, "") << c.name;
        // A SHA-256 written in hex has 64 characters, and the empty file gets one as well.
        EXPECT_EQ(read.Sha256.size(), 64u) << c.name;
    }
}

}  // namespace
