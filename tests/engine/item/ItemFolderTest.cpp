/*
 * Checks that an item's number, read from the page being collected, cannot steer where pictures
 * are written. SafeItemName is tried directly on separators, control bytes, NUL and a byte cap.
 * Whole runs through TItemRun against a served page then check the folder and file names built
 * from a hostile or overlong number. They also walk the temporary tree to show that every entry
 * lies under the save folder. Per the table, each '/', '\\', control byte, DEL and NUL becomes one
 * '_', while dots, blanks and non-ASCII bytes stay as they are.
 */
#include "../run/ItemRunKit.h"
#include "engine/item/ItemFolder.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

TEST(ItemFolderTest, SafeItemNameKeepsNumbersAndDefusesTheRest)
{
    // maxBytes caps the result in bytes: "1234567" with 4 keeps "1234", and "/" with 1 still fits
    // because its replacement '_' is also one byte.
    const struct {
        std::string id;
        size_t maxBytes;
        std::string name;
    } cases[] = {
        {"40392819273", 235, "40392819273"},
        {"", 235, ""},
        {"../../x", 235, ".._.._x"},
        {"a\\b", 235, "a_b"},
        {"\r\n\t \x7f", 235, "___ _"},
        {std::string("a\0b", 3), 235, "a_b"},
        {"\xC4\xDA\xD2\xC2", 235, "\xC4\xDA\xD2\xC2"},
        {"1234567", 4, "1234"},
        {"/", 1, "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeItemName(c.id, c.maxBytes), c.name) << c.id;
}

std::string HostilePage(const std::string& id)
{
    // The number sits in the hidden item_id input, while the script names desc.htm for the
    // description and a tb-s40 picture is the main one.
    return "<script>var d='{O}/desc.htm';</script>"
           "<input type=\"hidden\" name=\"item_id\" value=\"" + id + "\" />"
           "<div class=\"tb-pic tb-s40\"><img src=\"{O}/m.jpg\"></div>";
}

// Collects an item page numbered id, with one main and one description picture.
std::unique_ptr<TItemRun> RunHostileItem(const std::string& id)
{
    TItemSite site;
    site.Serve(ItemTarget(), HostilePage(id));
    site.Serve("/desc.htm", "<img src=\"{O}/d.jpg\">");
    site.Serve("/m.jpg", PictureBytes("main"));
    site.Serve("/d.jpg", PictureBytes("desc"));
    TSettings settings = FastTestSettings();
    // With DescPrefix set to the site's origin, the description page is read from this same test
    // site.
    settings.DescPrefix = site.Origin();
    auto run = std::make_unique<TItemRun>(settings);
    run->Run(site.ItemUrl());
    return run;
}

TEST(ItemFolderTest, HostileNumberWritesNothingOutsideTheSaveFolder)
{
    // The NUL is appended as a char because a C-string literal would end at it and drop the
    // trailing "x".
    const std::string id = std::string("../../../out\\side/\x01\x7f") + '\0' + "x";
    const auto ran = RunHostileItem(id);
    TItemRun& run = *ran;

    ASSERT_GE(run.Lines().size(), 3u);
    // The third output line shows the number exactly as read; only names on disk are defused.
    EXPECT_EQ(run.Lines()[2], "宝贝ID:" + id + ", 宝贝名称:");
    // "../../../out\side/" gives ".._.._.._out_side_", then \x01, \x7f and NUL add three more '_'
    // before the final x.
    const std::string name = ".._.._.._out_side____x";
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_宝贝主图/" + name + "_1.jpg"),
              PictureBytes("main"));
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_描述图片/" + name + "_desc_1.jpg"),
              PictureBytes("desc"));
    const std::string save = run.Save();
    // Each entry must be the save folder itself or lie under it; save ends in a separator, hence
    // the "/" added for the folder's own entry and the prefix test by rfind at 0.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Temp())) {
        const std::string path = entry.path().string();
        EXPECT_TRUE(path + "/" == save || path.rfind(save, 0) == 0) << path;
    }
}

TEST(ItemFolderTest, OverlongNumberIsShortenedToFitTheFileSystem)
{
    // Digits pass the filter untouched, so only the byte cap can shorten this name.
    const std::string id(300, '9');
    const auto ran = RunHostileItem(id);
    TItemRun& run = *ran;

    // The name keeps as many digits as the file system's name limit under the save folder allows,
    // less kItemNameExtraBytes.
    const std::string name = id.substr(0, MaxFileNameBytes(run.Save()) - kItemNameExtraBytes);
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_宝贝主图/" + name + "_1.jpg"),
              PictureBytes("main"));
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_描述图片/" + name + "_desc_1.jpg"),
              PictureBytes("desc"));
    // The run still reaches its announcement of the description picture, so the shortened name did
    // not stop it.
    EXPECT_EQ(run.Lines().back(), "共有 1 张描述图片正在下载中...");
}

TEST(ItemFolderTest, LaterPageFormsWriteNothingOutsideTheSaveFolder)
{
    TItemSite site;
    // A number that is no number, a title and pictures that name places outside.
    site.Serve(ItemTarget() + "?id=../../up",
               "<meta charset=\"gbk\"><input type=\"hidden\" name=\"item_id\" value=\"../../x\" />"
               "<input type=\"hidden\" name=\"title\" value=\"../../../t\">"
               "<ul id=\"J_UlThumb\"><li><img data-src=\"//{H}/../../m.jpg_50x50.jpg\"></li></ul>"
               "<div id=\"description\"><img src=\"{O}/..%2F..%2Fd.jpg\"></div>");
    // The thumbnail's /../../m.jpg resolves to /m.jpg at the root, while the description picture
    // is served under its still-encoded name.
    site.Serve("/m.jpg", PictureBytes("main"));
    site.Serve("/..%2F..%2Fd.jpg", PictureBytes("desc"));
    TItemRun run;
    run.Run(site.ItemUrl() + "?id=../../up");

    // The folders are named from the page's item_id "../../x", defused, not from the address's
    // id=../../up or the title.
    const std::string name = ".._.._x";
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_宝贝主图/" + name + "_1.jpg"),
              PictureBytes("main"));
    EXPECT_EQ(ReadBytes(run.Save() + "Item_" + name + "_描述图片/" + name + "_desc_1.jpg"),
              PictureBytes("desc"));
    const std::string save = run.Save();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.Temp())) {
        const std::string path = entry.path().string();
        EXPECT_TRUE(path + "/" == save || path.rfind(save, 0) == 0) << path;
    }
}

}  // namespace
