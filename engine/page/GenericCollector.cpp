#include "engine/page/GenericCollector.h"

#include "engine/download/NameSet.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureList.h"
#include "engine/page/PagePictures.h"
#include "engine/page/PageRendering.h"
#include "engine/page/TextScan.h"
#include "platform/FileSystem.h"

#include <string_view>

void TGenericCollector::Collect(const std::string& url)
{
    host_.Log("正在读取链接...");
    std::string page;
    // Relative references count from where the page really came from, after redirects.
    std::string pageUrl;
    if (!host_.FetchLogged(url, "读取链接出错：", page, pageUrl))
        return;
    // The rendered DOM goes through the same scan; what only the page's requests showed
    // follows the scan's pictures.
    const std::vector<std::string> rendered = RenderInPlace(host_, pageUrl, page);

    const std::string& saveDir = host_.SaveDir();
    TPictureList pictures;
    // Names already handed to a task (all in saveDir): two tasks must never write one file.
    TNameSet startedNames;
    TFreeNameMemo nameMemo;
    const size_t maxNameBytes = MaxFileNameBytes(saveDir);
    const TNameTaken taken = [&](const std::string& name) {
        return startedNames.Contains(name) || PathExists(saveDir + name);
    };
    const TNameChooser freeName = [&](const std::string& naturalName) {
        TChosenName chosen;
        chosen.name = FreeFileName(naturalName, maxNameBytes, taken, TimeStamp, &nameMemo);
        // A file under the picture's own name from before this run may hold the same bytes.
        if (chosen.name != naturalName && !startedNames.Contains(naturalName))
            chosen.existingPath = saveDir + naturalName;
        startedNames.Insert(chosen.name);
        return chosen;
    };
    // A style sheet that cannot be read only loses its pictures; the page goes on.
    const TFetchText fetchSheet = [this](const std::string& sheetUrl, std::string& body,
                                         std::string& finalUrl) {
        return !host_.Cancelled() && host_.FetchQuietly(sheetUrl, body, finalUrl);
    };
    int count = 0;
    const TSettings& settings = host_.Settings();
    const TScanBounds bounds{settings.MaxPageReferences, settings.MaxStyleSheets,
                             settings.LinkedPictures};
    const TOnPictureAddress startPicture = [&](const std::string& address) {
        if (host_.Cancelled() || pictures.HasAddress(address))
            return;
        const std::string naturalName =
            PictureFileName(address, TimeStamp, settings.ReadableNames);
        if (host_.StartPicture(address, saveDir, naturalName, pictures, freeName) ==
            TPictureStart::Started)
            ++count;
    };
    // The scan reads bytes as they are; a rendered DOM's byte order mark is no text of it.
    std::string_view markup = page;
    if (markup.substr(0, 3) == "\xEF\xBB\xBF")
        markup.remove_prefix(3);
    // The host names each address of another scheme once, and starts none.
    const TOnPictureAddress otherScheme = [&](const std::string& address) {
        host_.StartPicture(address, saveDir, std::string(), pictures);
    };
    TScanSkipped skipped =
        ScanPagePictures(markup, pageUrl, fetchSheet, startPicture, bounds, otherScheme);
    int handed = 0;
    for (const std::string& address : rendered) {
        if (handed++ >= bounds.MaxPictures)
            ++skipped.Pictures;
        else
            startPicture(address);
    }
    if (skipped.Pictures > 0)
        host_.Log("图片地址过多，跳过其余 " + std::to_string(skipped.Pictures) + " 个");
    if (skipped.Sheets > 0)
        host_.Log("样式表过多，跳过其余 " + std::to_string(skipped.Sheets) + " 个");
    host_.Log("共有 " + std::to_string(count) + " 张图片正在下载中...");
    try {
        pictures.SaveList(saveDir + "piclist.txt");
    } catch (const EFileError& error) {
        host_.ListNotWritten(error.what());
    }
}
