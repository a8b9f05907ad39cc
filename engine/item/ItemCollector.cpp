#include "engine/item/ItemCollector.h"

#include "engine/download/PictureList.h"
#include "engine/item/ItemFolder.h"
#include "engine/item/ItemText.h"
#include "engine/page/GenericReferences.h"
#include "engine/page/MarkupScan.h"
#include "engine/page/PageCharset.h"
#include "platform/FileSystem.h"
#include "platform/PatternScan.h"
#include "engine/page/PageRendering.h"

void TItemCollector::Collect(const std::string& url)
{
    host_.Log("正在读取链接...");
    std::string page;
    // Relative addresses of the page resolve against where its redirects ended.
    if (!host_.FetchLogged(url, "读取链接出错：", page, pageUrl_))
        return;
    host_.Log("读取链接成功.");
    // Item pages draw their pictures by script: the rules then read the rendered DOM.
    RenderInPlace(host_, pageUrl_, page);
    const std::string charset = PageCharset(page);
    const std::string title = PageTextAsUtf8(ItemTitleOf(page, charset), charset);
    itemId_ = ItemIdOf(page, pageUrl_);
    host_.Log("宝贝ID:" + PageTextAsUtf8(itemId_, charset) + ", 宝贝名称:" + title);
    host_.Log("准备下载图片...");
    CollectMainPictures(page);

    // A page that holds its description itself serves when the description address fails.
    const auto collectInlineDescription = [&] {
        const std::string description = InlineDescription(page);
        if (description.empty())
            return;
        host_.Log("改用页面内的宝贝描述,正在下载宝贝描述图片...");
        CollectDescPictures(description, pageUrl_);
    };
    const TSettings& settings = host_.Settings();
    const std::string descUrl =
        DescAddressOf(page, settings.DescPrefix, settings.DescShortPrefix, pageUrl_);
    if (descUrl.empty()) {
        host_.Log("没有分析到宝贝描述链接.");
        collectInlineDescription();
        return;
    }
    host_.Log("正在读取宝贝描述...");
    std::string description;
    std::string finalDescUrl;
    if (!host_.FetchLogged(descUrl, "读取描述出错：", description, finalDescUrl)) {
        collectInlineDescription();
        return;
    }
    host_.Log("读取宝贝描述成功,正在下载宝贝描述图片...");
    // Description servers answer with a script, var desc='...';, or with the HTML itself.
    CollectDescPictures(ScriptStringDocument(description), finalDescUrl);
}

void TItemCollector::CollectMainPictures(const std::string& page)
{
    static const TPatternScan thumbnails(R"(<div class="tb-pic tb-s40">.*?<\/div>)");
    const std::string name = ItemNameIn(host_.SaveDir(), itemId_);
    const std::string folder = MakeItemFolder(host_.SaveDir(), name, "_宝贝主图");
    TPictureList pictures;
    int number = 0;  // every match gets its file number, started or not
    int started = 0;
    const auto start = [&](const std::string& address,
                           std::vector<TFullSizeCandidate> candidates) {
        ++number;
        const std::string fileName = name + "_" + std::to_string(number) + ".jpg";
        if (host_.StartPicture(address, folder, fileName, pictures, {}, std::move(candidates)) ==
            TPictureStart::Started)
            ++started;
    };
    const bool fullSize = host_.FullSizeWanted();
    thumbnails.Scan(page, [&](std::string_view match) {
        const std::string division(match);
        start(MainPictureAddress(division),
              fullSize ? MainPictureCandidates(division) : std::vector<TFullSizeCandidate>{});
    });
    // Pages without the old thumbnail strip show their pictures in a thumbnail list.
    if (number == 0)
        for (const std::string& address : ThumbnailListAddresses(page, pageUrl_))
            start(address, {});
    SaveList(pictures, folder + "mainpiclist.txt");
    host_.Log("共有 " + std::to_string(started) + " 张宝贝主图正在下载中...");
}

void TItemCollector::CollectDescPictures(const std::string& description,
                                         const std::string& descUrl)
{
    static const TPatternScan references(kPictureTagPattern);
    const std::string name = ItemNameIn(host_.SaveDir(), itemId_);
    const std::string folder = MakeItemFolder(host_.SaveDir(), name, "_描述图片");
    TPictureList pictures;
    int number = 0;
    int started = 0;
    references.Scan(description, [&](std::string_view match) {
        const std::string address = DescPictureAddress(std::string(match), descUrl);
        if (address.empty() || pictures.HasAddress(address))
            return;
        ++number;
        const std::string fileName = name + "_desc_" + std::to_string(number) + ".jpg";
        if (host_.StartPicture(address, folder, fileName, pictures) == TPictureStart::Started)
            ++started;
    });
    host_.Log("共有 " + std::to_string(started) + " 张描述图片正在下载中...");
    SaveList(pictures, folder + "descpiclist.txt");
}

void TItemCollector::SaveList(const TPictureList& pictures, const std::string& path)
{
    if (host_.Settings().ListOnly)
        return;
    try {
        pictures.SaveList(path);
    } catch (const EFileError& error) {
        host_.ListNotWritten(error.what());
    }
}
