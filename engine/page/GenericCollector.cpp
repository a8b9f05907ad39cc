#include "engine/page/GenericCollector.h"

#include "engine/download/CandidateChain.h"
#include "engine/download/NameSet.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureList.h"
#include "engine/page/PagePictures.h"
#include "engine/page/PageRendering.h"
#include "engine/page/TextScan.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/ThumbnailPages.h"
#include "platform/UrlParts.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>

std::set<std::string> TGenericCollector::StartBehindThumbnails(
    TThumbnailPages& pages, const TOnLinkedPicture& startPicture)
{
    std::set<std::string> replaced;
    if (pages.Empty())
        return replaced;
    host_.Log("正在读取缩略图链接的页面...");
    const TThumbnailPagesRead read =
        pages.Read([this](const std::string& url) { return host_.FetchQuietly(url); },
                   [this] { return host_.Cancelled(); });
    for (const TThumbnailPicture& picture : read.pictures) {
        if (!picture.fullSize.empty())
            replaced.insert(picture.thumbnail);
        startPicture(picture.fullSize, picture.thumbnail);
    }
    host_.Log("缩略图链接的页面：读取 " + std::to_string(read.pagesRead) + " 个，其中 "
              + std::to_string(read.replaced) + " 个给出大图");
    if (read.pagesSkipped > 0)
        host_.Log("缩略图链接的页面过多，跳过其余 " + std::to_string(read.pagesSkipped) + " 个");
    return replaced;
}

void TGenericCollector::Collect(const std::string& url)
{
    host_.Log("正在读取链接...");
    TResult<TFetchedText> fetched = host_.FetchLogged(url, "读取链接出错：");
    if (!fetched)
        return;
    std::string page = std::move(fetched.Value().body);
    // Relative references count from where the page really came from, after redirects.
    const std::string pageUrl = std::move(fetched.Value().finalUrl);
    // The rendered DOM goes through the same scan; what only the page's requests showed
    // follows the scan's pictures.
    const std::vector<std::string> rendered = RenderInPlace(host_, pageUrl, page);
    CollectPage(page, pageUrl, rendered);
}

void TGenericCollector::CollectPage(std::string_view markup, const std::string& pageUrl,
                                    const std::vector<std::string>& rendered)
{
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
    const TFetchText fetchSheet = [this](const std::string& sheetUrl) -> TResult<TFetchedText> {
        if (host_.Cancelled())
            return Failed("stopped");
        return host_.FetchQuietly(sheetUrl);
    };
    int count = 0;
    const TSettings& settings = host_.Settings();
    const TScanBounds bounds{settings.MaxPageReferences, settings.MaxStyleSheets,
                             settings.LinkedPictures};
    // Sizes of one picture are one picture, asked for as the largest the rules name.
    const bool fullSize = host_.FullSizeWanted() && !settings.FullSize.KeepThumbnails;
    // The sizes each started picture's task may still fall back on.
    std::map<std::string, std::shared_ptr<TNamedSizes>> pictureSizes;
    // The addresses asked for the picture at address: its larger versions, then itself.
    const auto candidatesOf = [&](const std::string& address) {
        return fullSize ? FullSizeCandidates(address)
                        : std::vector<TFullSizeCandidate>{{address, ""}};
    };
    // address is the one the page shows; candidates, never empty, are asked in turn.
    const auto startCandidates = [&](const std::string& address,
                                     std::vector<TFullSizeCandidate> candidates) {
        if (host_.Cancelled() || pictures.HasAddress(address))
            return;
        const std::string largest = candidates.front().Url;
        const std::string key = NormalizedUrl(largest);
        const auto known = pictureSizes.find(key);
        if (known != pictureSizes.end()) {
            if (known->second)
                known->second->Add(CleanedAddress(address));
            return;
        }
        std::shared_ptr<TNamedSizes>& sizes = pictureSizes[key];
        if (candidates.size() > 1)
            sizes = std::make_shared<TNamedSizes>();
        const std::string naturalName =
            PictureFileName(largest, TimeStamp, settings.ReadableNames);
        if (host_.StartPicture(address, saveDir, naturalName, pictures, freeName,
                               std::move(candidates), sizes) == TPictureStart::Started)
            ++count;
    };
    const TOnPictureAddress startPicture = [&](const std::string& address) {
        startCandidates(address, candidatesOf(address));
    };
    // A larger version first, then the thumbnail the page shows, as one picture.
    const auto startWithFallBack = [&](const std::string& larger, const std::string& thumbnail,
                                       bool link) {
        std::vector<TFullSizeCandidate> candidates = candidatesOf(larger);
        candidates.back().Link = link;
        for (TFullSizeCandidate& candidate : candidatesOf(thumbnail)) {
            const auto same = [&](const TFullSizeCandidate& c) { return c.Url == candidate.Url; };
            if (std::none_of(candidates.begin(), candidates.end(), same))
                candidates.push_back(std::move(candidate));
        }
        startCandidates(thumbnail, std::move(candidates));
    };
    // With one file a picture, a thumbnail and the picture its link leads to are one.
    const TOnLinkedPicture startLinked = [&](const std::string& link,
                                             const std::string& thumbnail) {
        if (thumbnail.empty()) {
            std::vector<TFullSizeCandidate> candidates = candidatesOf(link);
            candidates.back().Link = true;
            startCandidates(link, std::move(candidates));
        } else if (fullSize) {
            startWithFallBack(link, thumbnail, true);
        } else {
            startPicture(thumbnail);
        }
    };
    // The scan reads bytes as they are; a rendered DOM's byte order mark is no text of it.
    if (markup.substr(0, 3) == "\xEF\xBB\xBF")
        markup.remove_prefix(3);
    // The host names each address of another scheme once, and starts none.
    const TOnPictureAddress otherScheme = [&](const std::string& address) {
        host_.StartPicture(address, saveDir, std::string(), pictures);
    };
    TThumbnailPages thumbnailPages(pageUrl, settings.MaxThumbnailPages);
    const TOnThumbnail holdBack = [&](const std::string& address, const std::string& behind) {
        return thumbnailPages.HoldBack(address, behind);
    };
    TScanSkipped skipped = ScanPagePictures(markup, pageUrl, fetchSheet, startPicture, bounds,
                                            holdBack, otherScheme, startLinked);
    // A thumbnail its page's full-size picture replaced is not saved beside it.
    const TOnLinkedPicture startBehind = [&](const std::string& fullSizePicture,
                                             const std::string& thumbnail) {
        if (fullSizePicture.empty())
            startPicture(thumbnail);
        else
            startWithFallBack(fullSizePicture, thumbnail, false);
    };
    const std::set<std::string> replaced = StartBehindThumbnails(thumbnailPages, startBehind);
    // What only the rendered page showed comes out of the page's one budget.
    int handed = skipped.Handed;
    for (const std::string& address : rendered) {
        if (handed++ >= bounds.MaxPictures)
            ++skipped.Pictures;
        else if (replaced.count(address) == 0)
            startPicture(address);
    }
    if (skipped.Pictures > 0)
        host_.Log("图片地址过多，跳过其余 " + std::to_string(skipped.Pictures) + " 个");
    if (skipped.Sheets > 0)
        host_.Log("样式表过多，跳过其余 " + std::to_string(skipped.Sheets) + " 个");
    host_.Log("共有 " + std::to_string(count) + " 张图片正在下载中...");
    if (settings.ListOnly)
        return;
    if (const TResult<void> saved = pictures.SaveList(saveDir + "piclist.txt"); !saved)
        host_.ListNotWritten(saved.Error().reason);
}
