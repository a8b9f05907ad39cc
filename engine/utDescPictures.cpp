/*
 * Collects the pictures an item description names: each img tag or background attribute becomes an
 * address, empty and repeated addresses are dropped, and each new one starts a download into the
 * item's description folder under a numbered name, with the list saved there at the end.
 */
#include "utReadItemThr.h"

#include "PatternScan.h"
#include "utItemFolder.h"
#include "utItemText.h"
#include "utPictureList.h"

void TReadItemThr::CollectDescPictures(const std::string& description,
                                       const std::string& descUrl)
{
    static const TPatternScan references("(<img .*?>)|(background=.*?>)");
    const std::string name = ItemNameIn(SaveDir, ItemId);
    const std::string folder = MakeItemFolder(SaveDir, name, "_描述图片");
    TPictureList pictures;
    int count = 0;
    references.Scan(description, [&](std::string_view match) {
        const std::string address = DescPictureAddress(std::string(match), descUrl);
        // Only started pictures raise count, so the files run name_desc_1.jpg, name_desc_2.jpg and
        // on without gaps.
        if (address.empty() || pictures.HasAddress(address))
            return;
        ++count;
        const std::string fileName = name + "_desc_" + std::to_string(count) + ".jpg";
        StartDownload(folder + fileName, address);
        Log(address + " --> " + fileName + " 下载中...");
        ++engine_.Counters.PicTotal;
        pictures.AddPicture(address, folder + fileName);
    });
    Log("共有 " + std::to_string(count) + " 张描述图片正在下载中...");
    pictures.SaveList(folder + "descpiclist.txt");
}
