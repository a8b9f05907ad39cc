/*
 * Collects an item's main pictures into their own folder, numbered name_1.jpg onward: first from
 * the old thumbnail strip, each thumbnail raised to its larger size, and only when that gives none
 * from the thumbnail list; every address starts a download and the list is saved as
 * mainpiclist.txt.
 */
#include "utReadItemThr.h"

#include "PatternScan.h"
#include "utItemFolder.h"
#include "utItemText.h"
#include "utPictureList.h"

void TReadItemThr::CollectMainPictures(const std::string& page)
{
    static const TPatternScan thumbnails(R"(<div class="tb-pic tb-s40">.*?<\/div>)");
    const std::string name = ItemNameIn(SaveDir, ItemId);
    const std::string folder = MakeItemFolder(SaveDir, name, "_宝贝主图");
    TPictureList pictures;
    int count = 0;
    // Shared by both sources; count is both the next file number and the total logged at the end.
    const auto start = [&](const std::string& address) {
        ++count;
        const std::string fileName = name + "_" + std::to_string(count) + ".jpg";
        StartDownload(folder + fileName, address);
        Log(address + " --> " + fileName + " 下载中...");
        ++engine_.Counters.PicTotal;
        pictures.AddPicture(address, folder + fileName);
    };
    thumbnails.Scan(page, [&](std::string_view match) {
        start(MainPictureAddress(std::string(match)));
    });
    // Pages without the old thumbnail strip show their pictures in a thumbnail list.
    if (count == 0)
        for (const std::string& address : ThumbnailListAddresses(page, Url))
            start(address);
    pictures.SaveList(folder + "mainpiclist.txt");
    Log("共有 " + std::to_string(count) + " 张宝贝主图正在下载中...");
}
