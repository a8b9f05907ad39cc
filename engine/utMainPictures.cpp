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
    thumbnails.Scan(page, [&](std::string_view match) {
        ++count;
        const std::string address = MainPictureAddress(std::string(match));
        const std::string fileName = name + "_" + std::to_string(count) + ".jpg";
        StartDownload(folder + fileName, address);
        Log(address + " --> " + fileName + " 下载中...");
        ++engine_.Counters.PicTotal;
        pictures.AddPicture(address, folder + fileName);
    });
    pictures.SaveList(folder + "mainpiclist.txt");
    Log("共有 " + std::to_string(count) + " 张宝贝主图正在下载中...");
}
