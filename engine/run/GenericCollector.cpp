#include "engine/run/PageReader.h"

#include "engine/download/NameSet.h"
#include "engine/page/PagePictures.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureList.h"
#include "engine/page/TextScan.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

void TPageReader::ReadGenericPage()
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
        if (run_->Cancelled())
            return false;
        try {
            body = Http->Get(url);
            finalUrl = Http->EffectiveUrl();
            return true;
        } catch (const EHttpError&) {
            return false;
        }
    };
    ScanPagePictures(page, pageUrl, fetchSheet, [&](const std::string& address) {
        if (run_->Cancelled() || pictures.HasAddress(address))
            return;
        const std::string naturalName =
            PictureFileName(address, TimeStamp, Settings().ReadableNames);
        if (KeepsExistingFile(address, SaveDir + naturalName, naturalName))
            return;
        ++count;
        const std::string fileName =
            FreeFileName(naturalName, maxNameBytes, taken, TimeStamp, &nameMemo);
        // A file under the picture's own name from before this run may hold the same bytes.
        const std::string existing =
            fileName != naturalName && !startedNames.Contains(naturalName)
                ? SaveDir + naturalName
                : std::string();
        StartPicture(address, Joined(SaveDir, fileName), fileName, pictures, existing);
        startedNames.Insert(fileName);
    });
    Log("共有 " + std::to_string(count) + " 张图片正在下载中...");
    pictures.SaveList(SaveDir + "piclist.txt");
}
