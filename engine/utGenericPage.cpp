#include "utReadItemThr.h"

#include "FileSystem.h"
#include "GenericReferences.h"
#include "NameSet.h"
#include "PatternScan.h"
#include "utPictureList.h"
#include "utTextScan.h"

void TReadItemThr::ReadGenericPage()
{
    Log("正在读取链接...");
    std::string page;
    if (!FetchLogged(Url, "读取链接出错：", page))
        return;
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
        const std::string reference = ReferenceOfMatch(match);
        if (reference.empty())
            return;
        const std::string address = AbsoluteAddress(reference, siteRoot);
        if (pictures.HasAddress(address))
            return;
        ++count;
        const std::string fileName =
            FreeFileName(PictureFileName(address, TimeStamp), maxNameBytes, taken, TimeStamp,
                         &nameMemo);
        const std::string path = Joined(SaveDir, fileName);
        StartDownload(path, address);
        Log(address + " --> " + fileName + " 下载中...");
        ++engine_.Counters.PicTotal;
        pictures.AddPicture(address, path);
        startedNames.Insert(fileName);
    });
    Log("共有 " + std::to_string(count) + " 张图片正在下载中...");
    pictures.SaveList(SaveDir + "piclist.txt");
    const TRunCounters& counters = engine_.Counters;
    if (count == 0 && counters.PicDone >= counters.PicTotal)
        NotifyDownloadFinished();
}
