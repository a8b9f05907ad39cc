#include "utReadItemThr.h"

#include "FileSystem.h"
#include "HttpClient.h"
#include "NameSet.h"
#include "PagePictures.h"
#include "PictureFileName.h"
#include "utPictureList.h"
#include "utTextScan.h"

void TReadItemThr::ReadGenericPage()
{
    Log("正在读取链接...");
    std::string page;
    if (!FetchLogged(Url, "读取链接出错：", page))
        return;
    // Relative references count from where the page really came from, after redirects.
    const std::string pageUrl = Http->EffectiveUrl();

    TPictureList pictures;
    // Names already handed to a task (all in SaveDir): two tasks must never write one file.
    TNameSet startedNames;
    TFreeNameMemo nameMemo;
    int count = 0;
    const size_t maxNameBytes = MaxFileNameBytes(SaveDir);
    const TNameTaken taken = [&](const std::string& name) {
        return startedNames.Contains(name) || PathExists(SaveDir + name);
    };
    // A style sheet that cannot be read only loses its pictures; the page goes on.
    const TFetchText fetchSheet = [this](const std::string& url, std::string& body,
                                         std::string& finalUrl) {
        try {
            body = Http->Get(url);
            finalUrl = Http->EffectiveUrl();
            return true;
        } catch (const EHttpError&) {
            return false;
        }
    };
    ScanPagePictures(page, pageUrl, fetchSheet, [&](const std::string& address) {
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
