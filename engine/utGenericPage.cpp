/*
 * Collects every picture a non-item page names: the page is fetched and lower-cased, each picture
 * tag's reference is resolved against the site root, and each new address gets a file name chosen
 * with taken, which counts a name as held when a started task or an existing file in SaveDir has
 * it; the list is saved to piclist.txt at the end.
 */
#include "engine/utReadItemThr.h"

#include "engine/GenericReferences.h"
#include "engine/NameSet.h"
#include "engine/utPictureList.h"
#include "engine/utTextScan.h"
#include "platform/FileSystem.h"
#include "platform/PatternScan.h"

void TReadItemThr::ReadGenericPage()
{
    Log("正在读取链接...");
    std::string page;
    if (!FetchLogged(Url, "读取链接出错：", page))
        return;
    // Every later match and address works on the lower-cased text, so the addresses taken are
    // lower-case too.
    page = LowerCase(std::move(page));

    TPictureList pictures;
    // Names already handed to a task (all in SaveDir): two tasks must never write one file.
    TNameSet startedNames;
    TFreeNameMemo nameMemo;
    int count = 0;
    const std::string siteRoot = SiteRootOf(Url);
    const size_t maxNameBytes = MaxFileNameBytes(SaveDir);
    const TNameTaken taken = [&](const std::string& name) {
        return startedNames.Contains(name) || PathExists(SaveDir + name);
    };
    const TPatternScan matcher(kPictureTagPattern);
    matcher.Scan(page, [&](std::string_view match) {
        // After a cancel the scan runs on but starts nothing more.
        if (run_->Cancelled())
            return;
        const std::string reference = ReferenceOfMatch(match);
        if (reference.empty())
            return;
        const std::string address = AbsoluteAddress(reference, siteRoot);
        if (pictures.HasAddress(address))
            return;
        const std::string naturalName = PictureFileName(address, TimeStamp);
        if (KeepsExistingFile(address, SaveDir + naturalName, naturalName))
            return;
        ++count;
        const std::string fileName =
            FreeFileName(naturalName, maxNameBytes, taken, TimeStamp, &nameMemo);
        StartPicture(address, Joined(SaveDir, fileName), fileName, pictures);
        startedNames.Insert(fileName);
    });
    Log("共有 " + std::to_string(count) + " 张图片正在下载中...");
    pictures.SaveList(SaveDir + "piclist.txt");
}
