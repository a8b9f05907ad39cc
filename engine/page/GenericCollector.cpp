#include "engine/page/GenericCollector.h"

#include "engine/download/PictureList.h"
#include "engine/page/PagePictureStarts.h"
#include "engine/page/PagePictures.h"
#include "engine/page/PageRendering.h"
#include "engine/page/ThumbnailPages.h"

#include <set>
#include <string_view>

namespace {

TScanBounds BoundsOf(const TSettings& settings)
{
    return {settings.MaxPageReferences, settings.MaxStyleSheets, settings.LinkedPictures};
}

}  // namespace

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
    TPagePictureStarts starts(host_);
    TThumbnailPages thumbnailPages(pageUrl, host_.Settings().MaxThumbnailPages);
    TScanSkipped skipped = Scan(markup, pageUrl, starts, thumbnailPages);
    // A thumbnail its page's full-size picture replaced is not saved beside it.
    const TOnLinkedPicture startBehind = [&](const std::string& fullSizePicture,
                                             const std::string& thumbnail) {
        starts.StartBehind(fullSizePicture, thumbnail);
    };
    const std::set<std::string> replaced = StartBehindThumbnails(thumbnailPages, startBehind);
    StartRendered(rendered, replaced, starts, skipped);
    if (skipped.Pictures > 0)
        host_.Log("图片地址过多，跳过其余 " + std::to_string(skipped.Pictures) + " 个");
    if (skipped.Sheets > 0)
        host_.Log("样式表过多，跳过其余 " + std::to_string(skipped.Sheets) + " 个");
    host_.Log("共有 " + std::to_string(starts.Started()) + " 张图片正在下载中...");
    SaveList(starts.Pictures());
}

TScanSkipped TGenericCollector::Scan(std::string_view markup, const std::string& pageUrl,
                                     TPagePictureStarts& starts, TThumbnailPages& thumbnailPages)
{
    // A style sheet that cannot be read only loses its pictures; the page goes on.
    const TFetchText fetchSheet = [this](const std::string& sheetUrl) -> TResult<TFetchedText> {
        if (host_.Cancelled())
            return Failed("stopped");
        return host_.FetchQuietly(sheetUrl);
    };
    const TOnPictureAddress startPicture = [&](const std::string& address) {
        starts.Start(address);
    };
    const TOnLinkedPicture startLinked = [&](const std::string& link,
                                             const std::string& thumbnail) {
        starts.StartLinked(link, thumbnail);
    };
    // The scan reads bytes as they are; a rendered DOM's byte order mark is no text of it.
    if (markup.substr(0, 3) == "\xEF\xBB\xBF")
        markup.remove_prefix(3);
    // The host names each address of another scheme once, and starts none.
    const TOnPictureAddress otherScheme = [&](const std::string& address) {
        starts.NameOtherScheme(address);
    };
    const TOnThumbnail holdBack = [&](const std::string& address, const std::string& behind) {
        return thumbnailPages.HoldBack(address, behind);
    };
    return ScanPagePictures(markup, pageUrl, fetchSheet, startPicture, BoundsOf(host_.Settings()),
                            holdBack, otherScheme, startLinked);
}

// What only the rendered page showed comes out of the page's one budget.
void TGenericCollector::StartRendered(const std::vector<std::string>& rendered,
                                      const std::set<std::string>& replaced,
                                      TPagePictureStarts& starts, TScanSkipped& skipped)
{
    const int maxPictures = BoundsOf(host_.Settings()).MaxPictures;
    int handed = skipped.Handed;
    for (const std::string& address : rendered) {
        if (handed++ >= maxPictures)
            ++skipped.Pictures;
        else if (replaced.count(address) == 0)
            starts.Start(address);
    }
}

void TGenericCollector::SaveList(TPictureList& pictures)
{
    if (host_.Settings().ListOnly)
        return;
    if (const TResult<void> saved = pictures.SaveList(host_.SaveDir() + "piclist.txt"); !saved)
        host_.ListNotWritten(saved.Error().reason);
}
