// A body as it comes in pieces: told a picture by its first bytes, written to a part file,
// or kept as the page a link answered with.
#include "engine/download/PictureBody.h"
#include "TempFolder.h"
#include "engine/download/PictureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace std::string_literals;

// Bytes that open a PNG file; with Pattern appended they form the picture whose Facts must report
// Format "png" and its full size.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x07\0\0\0\x05\x08\x02\0\0\0"s;

// Builds an HTML page of exactly `bytes` bytes: a doctype-led head padded with a repeated sentence
// and then cut, so its length never depends on where the sentence ends.
std::string Html(size_t bytes)
{
    std::string page = "<!DOCTYPE html><html><body><svg viewBox=\"0 0 16 16\"></svg><p>";
    while (page.size() < bytes)
        page += "sign in to see the picture ";
    return page.substr(0, bytes);
}

// Varied filler, byte at*31 % 251 (0, 31, 62, ...), so a piece that was written twice, dropped or
// moved would make the part file differ from the body.
std::string Pattern(size_t bytes)
{
    std::string body;
    for (size_t at = 0; at < bytes; ++at)
        body += static_cast<char>(at * 31 % 251);
    return body;
}

// What the task does with a body: its pieces one by one while they are taken, then its end.
struct TFed {
    size_t taken = 0;  // bytes handed over before a piece was refused, or all of them
    // True when Take refused a piece; Finish is then never called.
    bool stopped = false;
    bool picture = false;  // Finish's answer, when the transfer was not stopped
};

TFed Feed(TPictureBody& body, const std::string& bytes, size_t piece)
{
    TFed fed;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t size = std::min(piece, bytes.size() - at);
        // Set before Take, so a refused piece counts in full: with pieces of 1000 bytes, a refusal
        // of the fifth piece gives 5000.
        fed.taken = at + size;
        if (!body.Take(bytes.data() + at, size)) {
            fed.stopped = true;
            return fed;
        }
    }
    fed.picture = body.Finish();
    return fed;
}

TEST(PictureBody, FirstBytesDecideWhatIsWrittenAndWhatIsKept)
{
    const std::string png = kPng + Pattern(20000);
    const std::string longPage = Html(10000);
    const std::string shortPage = Html(3000);
    // Opens with "BM", the start of a BMP file, but is text; the case expects it told no picture
    // and kept whole, all 2002 bytes.
    const std::string bmText = "BM" + std::string(2000, 'x');
    const struct {
        const char* what;
        std::string body;
        size_t piece;
        int64_t pageBytes;
        bool stopped;
        size_t taken;      // when stopped
        bool picture;      // when not stopped
        size_t keptBytes;  // of a body that is no picture
    } cases[] = {
        {"a picture in one piece", png, png.size(), 0, false, 0, true, 0},
        {"a picture a byte at a time", png, 1, 0, false, 0, true, 0},
        {"a picture in pieces across its head", png, 4095, 0, false, 0, true, 0},
        {"a short answer told at its end", "Not found", 4, 0, false, 0, false, 9},
        {"text opening with BM", bmText, 100, 0, false, 0, false, bmText.size()},
        {"a login page, stopped at the head bytes", longPage, 1000, 0, true, 5000, false, 5000},
        {"a link's page, kept as far as allowed", longPage, 1000, 6500, true, 7000, false, 6500},
        {"a link's page shorter than allowed", shortPage, 1000, 6500, false, 0, false,
         shortPage.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        std::string partPath;
        {
            // The body lives in this block, so the check after the block sees the folder once the
            // body is destroyed.
            TPictureBody body(folder.Path() + "/", true, c.pageBytes);
            const TFed fed = Feed(body, c.body, c.piece);
            EXPECT_EQ(fed.stopped, c.stopped);
            if (c.stopped) {
                EXPECT_EQ(fed.taken, c.taken);
            } else {
                EXPECT_EQ(fed.picture, c.picture);
            }
            EXPECT_TRUE(body.WriteFailure().empty()) << body.WriteFailure();
            // Bytes equals what was handed over, the refused piece included: the capped page
            // reports 7000 while only 6500 are kept.
            EXPECT_EQ(body.Bytes(), static_cast<int64_t>(fed.taken));
            // A stopped body still answers NotPicture, so a refused login page is known as no
            // picture.
            EXPECT_EQ(body.NotPicture(), !c.picture);
            if (c.picture) {
                partPath = body.Part().Path();
                // The only file is the part file, and it holds every byte of the body.
                EXPECT_EQ(folder.Tree().size(), 1u);
                EXPECT_EQ(ReadBytes(partPath), c.body);
                const auto facts = body.Facts();
                ASSERT_TRUE(facts.has_value());
                EXPECT_EQ(facts->Bytes, static_cast<int64_t>(c.body.size()));
                EXPECT_EQ(facts->Format, "png");
            } else {
                EXPECT_EQ(body.Kept().size(), c.keptBytes);
                EXPECT_TRUE(body.Kept() == c.body.substr(0, c.keptBytes));
                EXPECT_TRUE(folder.Tree().empty());
            }
        }
        // A part file never claimed goes with its body.
        EXPECT_TRUE(folder.Tree().empty());
    }
}

// The folder path was never made: the first piece is refused, and NotPicture stays false because
// the bytes are a picture. WriteFailure carries the create-file prefix followed by a reason.
TEST(PictureBody, AFolderThatCannotTakeTheFileStopsTheTransferWithWhy)
{
    TTempFolder folder;
    TPictureBody body(folder / "gone/", false);
    EXPECT_FALSE(body.Take(kPng.data(), kPng.size()));
    EXPECT_FALSE(body.NotPicture());
    EXPECT_EQ(body.WriteFailure().rfind("创建文件失败：", 0), 0u) << body.WriteFailure();
    EXPECT_GT(body.WriteFailure().size(), std::string("创建文件失败：").size());
}

TEST(PictureBody, RefusedBodiesAreNamedByTypeAndSize)
{
    TTempFolder folder;
    TPictureBody one(folder.Path() + "/", false);
    one.Take("x", 1);
    TPictureBody many(folder.Path() + "/", false);
    const std::string page = Html(1234567);
    // One Take of 1234567 bytes; its answer is not checked, only the count the reason reports when
    // no length was announced.
    many.Take(page.data(), page.size());
    const struct {
        const char* what;
        std::string type;
        int64_t announced;
        const TPictureBody& body;
        const char* reason;
    } cases[] = {
        {"the length the answer announced", "text/html", 1234, many,
         "not a picture (text/html, 1,234 bytes)"},
        {"no length announced: what came", "text/html; charset=utf-8", -1, many,
         "not a picture (text/html; charset=utf-8, 1,234,567 bytes)"},
        {"no type and a single byte", "", -1, one, "not a picture (no type, 1 byte)"},
        {"an empty body", "text/plain", 0, one, "not a picture (text/plain, 0 bytes)"},
    };
    // An announced length of 0 or more wins over the body's count, as the last case shows: 0 bytes
    // for a body that took one. An empty type reads "no type", and one byte is singular.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NotPictureReason(c.type, c.announced, c.body), c.reason);
    }
}

// The type is matched without regard to case. Otherwise the first 1024 bytes decide, also without
// case and past leading whitespace, so "<html>" at byte 1024 is missed, a doctype outweighs an
// image type, and SVG or JSON that merely mention html are no page.
TEST(PictureBody, PagesAreKnownByTypeOrByTheirFirstKibibyte)
{
    const struct {
        const char* what;
        std::string type;
        std::string bytes;
        bool page;
    } cases[] = {
        {"typed as HTML", "TEXT/HTML; charset=gbk", "plain words", true},
        {"typed as XHTML", "application/xhtml+xml", "", true},
        {"untyped, opening as HTML", "", "\n  <HTML lang=\"zh\">", true},
        {"mistyped, with a doctype", "image/jpeg", "<!DocType HTML><title>x</title>", true},
        {"markup past the first KiB", "text/plain", std::string(1024, ' ') + "<html>", false},
        {"an SVG", "image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
        {"JSON", "application/json", "{\"html\": 1}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsPageAnswer(c.type, c.bytes), c.page);
    }
}

}  // namespace
