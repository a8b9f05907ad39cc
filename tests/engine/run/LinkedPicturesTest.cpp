// Links around and beside a page's pictures: a link that answers with a page, and the page
// behind a thumbnail whose picture fails.
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kPageTarget = "/gallery.html";

std::string PageNaming(const std::string& picture)
{
    return "<!DOCTYPE html><html><head><meta property=\"og:image\" content=\"" + picture
           + "\"></head><body><p>A photo</p></body></html>";
}

bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

struct TRun {
    TRunResult result;
    std::vector<std::string> log;
};

TRun RunPage(TTestHttpServer& server, const TTempFolder& folder,
             void (*adjust)(TSettings&) = nullptr)
{
    TSettings settings = FastTestSettings();
    if (adjust)
        adjust(settings);
    TTestEngine engine(settings);
    EXPECT_TRUE(engine.RunToEnd(server.Url(kPageTarget), folder.Path()));
    return {engine.Window().lastResult, engine.Window().lines};
}

// A link to a picture file that answers with a page is read as that page: its picture is
// saved in the link's place, and a page that names none is skipped, not failed.
TEST(LinkedPictures, ALinkThatAnswersWithAPageIsReadAsOne)
{
    const std::string full = PictureBytes("the full picture");
    const std::string padding(300 * 1024, ' ');
    const struct {
        const char* what;
        std::string page;
        TScriptedResponse answer;  // of /photos/a.jpg
        void (*adjust)(TSettings&);
        int saved, failed, skipped;
        int fullAsked;
    } cases[] = {
        {"a page naming its picture", "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok(PageNaming("/full/a.png")), nullptr, 1, 0, 0, 1},
        {"the same without full size", "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok(PageNaming("/full/a.png")),
         [](TSettings& s) { s.FullSize.Enabled = false; }, 1, 0, 0, 1},
        {"a page naming none", "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok("<html><body>Sign in</body></html>"), nullptr, 0, 0, 1, 0},
        {"a page naming a picture that is not there", "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok(PageNaming("/full/gone.png")), nullptr, 0, 1, 0, 0},
        {"a page whose picture comes after the bytes read",
         "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok("<html><body>" + padding + PageNaming("/full/a.png")),
         [](TSettings& s) { s.MaxLinkPageBytes = 64 * 1024; }, 0, 0, 1, 0},
        {"a picture", "<a href=\"/photos/a.jpg\">photo</a>",
         TScriptedResponse::Ok(full, "image/png"), nullptr, 1, 0, 0, 0},
        {"a page where the page shows a picture", "<img src=\"/photos/a.jpg\">",
         TScriptedResponse::Ok(PageNaming("/full/a.png")), nullptr, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestHttpServer server({
            {kPageTarget, TScriptedResponse::Ok("<html><body>" + c.page + "</body></html>")},
            {"/photos/a.jpg", c.answer},
            {"/full/a.png", TScriptedResponse::Ok(full, "image/png")},
        });
        TTempFolder folder;
        const TRun run = RunPage(server, folder, c.adjust);
        EXPECT_EQ(run.result.Pictures.Saved, c.saved);
        EXPECT_EQ(run.result.Pictures.Failed, c.failed);
        EXPECT_EQ(run.result.Pictures.Skipped, c.skipped);
        EXPECT_EQ(server.CountRequests("/photos/a.jpg"), 1);
        EXPECT_EQ(server.CountRequests("/full/a.png"), c.fullAsked);
        if (c.saved > 0) {
            EXPECT_EQ(ReadBytes(folder / "a.jpg"), full);
        } else {
            EXPECT_FALSE(PathExists(folder / "a.jpg"));
        }
        EXPECT_EQ(Logged(run.log, "已跳过：是网页，不是图片"), c.skipped > 0);
    }
}

// The page behind a thumbnail gives its full-size picture; when that fails, the thumbnail is
// saved in its place, under the picture's name.
TEST(LinkedPictures, ThePictureOfThePageBehindAThumbnailFallsBackOnTheThumbnail)
{
    const std::string thumbnail = PictureBytes("tower, small");
    const std::string full = PictureBytes("tower, full size");
    const struct {
        const char* what;
        TScriptedResponse answer;  // of /full/tower.jpg
        std::string saved;
        int thumbnailAsked;
    } cases[] = {
        {"there", TScriptedResponse::Ok(full, "image/jpeg"), full, 0},
        {"missing", TScriptedResponse::NotFound(), thumbnail, 1},
        {"forbidden", TScriptedResponse::Status(403, "Forbidden"), thumbnail, 1},
        {"no picture", TScriptedResponse::Ok("<html><body>gone</body></html>"), thumbnail, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestHttpServer server({
            {kPageTarget, TScriptedResponse::Ok("<html><body><a href=\"/photo/tower\">"
                                                "<img src=\"/thumbs/tower-small.jpg\"></a>"
                                                "</body></html>")},
            {"/photo/tower", TScriptedResponse::Ok(PageNaming("/full/tower.jpg"))},
            {"/full/tower.jpg", c.answer},
            {"/thumbs/tower-small.jpg", TScriptedResponse::Ok(thumbnail, "image/jpeg")},
        });
        TTempFolder folder;
        const TRun run = RunPage(server, folder);
        EXPECT_EQ(run.result.Pictures.Saved, 1);
        EXPECT_EQ(run.result.Pictures.Failed, 0);
        EXPECT_EQ(ReadBytes(folder / "tower.jpg"), c.saved);
        EXPECT_EQ(server.CountRequests("/thumbs/tower-small.jpg"), c.thumbnailAsked);
        EXPECT_EQ(FolderContents(folder.Path()).size(), 2u);  // the picture and the list
        EXPECT_TRUE(Logged(run.log, "缩略图链接的页面：读取 1 个，其中 1 个给出大图"));
    }
}

}  // namespace
