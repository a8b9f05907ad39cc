/*
 * Downloads an item's main pictures into their own folder, named after the item with running
 * numbers. The addresses come from the old thumbnail strip, or from the thumbnail list when the
 * strip yields none, and the folder's list file records the pictures started.
 */
#include "engine/run/PageReader.h"

#include "engine/item/ItemFolder.h"
#include "engine/item/ItemText.h"
#include "engine/download/PictureList.h"
#include "platform/PatternScan.h"

void TPageReader::CollectMainPictures(const std::string& page)
{
    static const TPatternScan thumbnails(R"(<div class="tb-pic tb-s40">.*?<\/div>)");
    const std::string name = ItemNameIn(SaveDir, ItemId);
    const std::string folder = MakeItemFolder(SaveDir, name, "_宝贝主图");
    TPictureList pictures;
    int count = 0;
    const auto start = [&](const std::string& address) {
        // The number is counted before the cancel and existing-file checks, so the numbers keep
        // the page's order. The count also decides the fallback below and the logged total, both
        // of which include kept pictures.
        ++count;
        const std::string fileName = name + "_" + std::to_string(count) + ".jpg";
        if (run_->Cancelled() || KeepsExistingFile(address, folder + fileName, fileName))
            return;
        StartPicture(address, folder + fileName, fileName, pictures);
    };
    thumbnails.Scan(page, [&](std::string_view match) {
        start(MainPictureAddress(std::string(match)));
    });
    // Pages without the old thumbnail strip show their pictures in a thumbnail list.
    if (count == 0)
        for (const std::string& address : ThumbnailListAddresses(page, PageUrl))
            start(address);
    pictures.SaveList(folder + "mainpiclist.txt");
    Log("共有 " + std::to_string(count) + " 张宝贝主图正在下载中...");
}
