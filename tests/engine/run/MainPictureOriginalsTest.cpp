/*
 * Checks which address a main picture of an item page is saved from. Each case serves a different
 * subset of the original, the _310x310 copy and the thumbnail in kPage. The saved bytes then show
 * which address won, because PictureBytes is given the target itself.
 */
#include "ItemRunKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An item with id 77 and exactly one tb-pic thumbnail, so the only main picture file is 77_1.jpg.
const std::string kPage =
    "<input type=\"hidden\" name=\"item_id\" value=\"77\" />\n"
    "<div class=\"tb-pic tb-s40\"><img src=\"{O}/a_40x40.jpg_q9.jpg\"></div>\n";

// The original first, the _310x310 copy when it is missing, the thumbnail when both are.
TEST(MainPictureOriginals, OriginalThenTheCopyThenTheThumbnail)
{
    const struct {
        const char* what;
        std::vector<std::string> served;
        std::string saved;
    } cases[] = {
        {"all", {"/a.jpg", "/a_310x310.jpg", "/a_40x40.jpg_q9.jpg"}, "/a.jpg"},
        {"no original", {"/a_310x310.jpg", "/a_40x40.jpg_q9.jpg"}, "/a_310x310.jpg"},
        {"only the thumbnail", {"/a_40x40.jpg_q9.jpg"}, "/a_40x40.jpg_q9.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TItemSite site;
        site.Serve(ItemTarget(), kPage);
        for (const std::string& target : c.served)
            site.Serve(target, PictureBytes(target));
        TItemRun run;
        run.Run(site.ItemUrl());
        // Every case saves under the same name 77_1.jpg, whichever address supplied it.
        EXPECT_EQ(ReadBytes(run.Save() + "Item_77_宝贝主图/77_1.jpg"), PictureBytes(c.saved));
        // Falling back to the copy or the thumbnail counts no failure.
        EXPECT_EQ(run.Engine().Counters().PicFailed, 0);
    }
}

TEST(MainPictureOriginals, OffKeepsTheCopy)
{
    TItemSite site;
    site.Serve(ItemTarget(), kPage);
    // The original is served too, yet with FullSize off the copy must be what lands on disk.
    for (const std::string target : {"/a.jpg", "/a_310x310.jpg"})
        site.Serve(target, PictureBytes(target));
    TSettings settings = FastTestSettings();
    settings.FullSize.Enabled = false;
    TItemRun run(settings);
    run.Run(site.ItemUrl());
    EXPECT_EQ(ReadBytes(run.Save() + "Item_77_宝贝主图/77_1.jpg"), PictureBytes("/a_310x310.jpg"));
}

}  // namespace
