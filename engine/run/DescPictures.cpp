/*
 * Downloads the pictures of an item's description. Each picture tag found is resolved against
 * descUrl, named after the item with a running number and started into the item's description
 * folder. The pictures are then listed in that folder's list file.
 */
#include "engine/run/PageReader.h"

#include "engine/page/GenericReferences.h"
#include "engine/item/ItemFolder.h"
#include "engine/item/ItemText.h"
#include "engine/download/PictureList.h"
#include "platform/PatternScan.h"

void TPageReader::CollectDescPictures(const std::string& description,
                                       const std::string& descUrl)
{
    static const TPatternScan references(kPictureTagPattern);
    const std::string name = ItemNameIn(SaveDir, ItemId);
    const std::string folder = MakeItemFolder(SaveDir, name, "_描述图片");
    TPictureList pictures;
    int count = 0;
    references.Scan(description, [&](std::string_view match) {
        const std::string address = DescPictureAddress(std::string(match), descUrl);
        if (address.empty() || pictures.HasAddress(address))
            return;
        // The number is counted before the cancel and existing-file checks, so a file's number
        // follows its place in the description and the logged count includes pictures that are not
        // fetched.
        ++count;
        const std::string fileName = name + "_desc_" + std::to_string(count) + ".jpg";
        if (run_->Cancelled() || KeepsExistingFile(address, folder + fileName, fileName))
            return;
        StartPicture(address, folder + fileName, fileName, pictures);
    });
    Log("共有 " + std::to_string(count) + " 张描述图片正在下载中...");
    pictures.SaveList(folder + "descpiclist.txt");
}
