/*
 * Collects one item page's pictures. Collect fetches the page, turns away login pages and renders
 * it when the host wants that. It then takes one of three paths: a recognised drawn page goes
 * through CollectToday and StartAll, an older page through CollectMainPictures and
 * CollectDescPictures, and any other page to the generic collector. pageUrl_, base_ and itemId_
 * are set before any picture starts, and every folder and file name comes from itemId_ through
 * ItemNameIn. Each folder's pictures are started through the host into one TPictureList, which
 * SaveList writes into that folder.
 */
#include "engine/item/ItemCollector.h"

#include "engine/download/PictureList.h"
#include "engine/item/ItemFolder.h"
#include "engine/item/ItemText.h"
#include "engine/item/SharedAddress.h"
#include "engine/item/TodayItemPage.h"
#include "engine/page/GenericCollector.h"
#include "engine/page/GenericReferences.h"
#include "engine/page/MarkupScan.h"
#include "engine/page/PageCharset.h"
#include "engine/page/PagePictures.h"
#include "engine/page/ResolveUrl.h"
#include "platform/AsciiText.h"
#include "platform/FileSystem.h"
#include "platform/PatternScan.h"
#include "platform/UrlParts.h"
#include "engine/page/PageRendering.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace {

// Reported through PageNotRead when the fetched or rendered page is a login page, and nothing is
// collected.
const char* const kLoginNeeded = "需要登录淘宝后才能读取此宝贝页面";

// Markers of the item pages of 2010 to 2018, one of which each of them holds.
const char* const kOlderMarkers[] = {
    "name=\"item_id\"", "item_id=", "name=\"title\"", "tb-pic tb-s40", "tb-pic tb-s50",
    "j_ulthumb", "auctionimages", "detail-hd", "tb-main-title", "apiitemdesc", "descurl",
    "s.src =", "<div id=\"description\"", "itemid"};

// The markers are all lower case and are matched on the lowered page, so they match whatever case
// the page writes them in. A page with no marker still counts when a description address can be
// read from it.
bool IsOlderItemPage(const std::string& page, const TSettings& settings,
                     const std::string& pageUrl)
{
    const std::string lower = LowerAscii(page);
    return std::any_of(std::begin(kOlderMarkers), std::end(kOlderMarkers),
                       [&](const char* marker) { return Contains(lower, marker); }) ||
           !DescAddressOf(page, settings.DescPrefix, settings.DescShortPrefix, pageUrl).empty();
}

// The picture's own extension where it has a common one, else ".jpg" as the older names.
std::string PictureExtension(const std::string& address)
{
    // The last segment is lowered, so ".PNG" returns as ".png" when the lowered form is a known
    // extension. Any other ending, or no dot at all, gives ".jpg".
    const std::string name = LowerAscii(std::string(LastPathSegment(address)));
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (const std::string_view known : kItemPictureExtensions)
        if (extension == known)
            return extension;
    return ".jpg";
}

}  // namespace

void TItemCollector::Collect(const std::string& url)
{
    host_.Log("正在读取链接...");
    TResult<TFetchedText> fetched = host_.FetchLogged(url, "读取链接出错：");
    if (!fetched)
        return;
    std::string page = std::move(fetched.Value().body);
    // Relative addresses of the page resolve against where its redirects ended.
    pageUrl_ = std::move(fetched.Value().finalUrl);
    // A visitor the marketplace does not know is sent to its login page; the render helper
    // may hold the login (the window's profile), so it reads the item's own address.
    if (IsLoginPage(pageUrl_, page)) {
        // Without rendering the login page is all there is. With rendering, the item's own address
        // replaces the login address, so the helper reads the item itself.
        if (!host_.RenderWanted()) {
            host_.PageNotRead(kLoginNeeded);
            return;
        }
        pageUrl_ = url;
    }
    host_.Log("读取链接成功.");
    // Item pages draw their pictures by script: the rules then read the rendered DOM.
    std::string renderedUrl = pageUrl_;
    // The rendering can still end on the login page, so it is checked again through renderedUrl.
    const std::vector<std::string> rendered = RenderInPlace(host_, pageUrl_, page, &renderedUrl);
    if (IsLoginPage(renderedUrl, page)) {
        host_.PageNotRead(kLoginNeeded);
        return;
    }
    // Must be set before CollectMainPictures and the inline description run, because both resolve
    // relative addresses against base_.
    base_ = PageBaseOf(page, pageUrl_);
    const TTodayItemPage today = ReadTodayItemPage(page, pageUrl_);
    if (today.Recognised) {
        CollectToday(page, today);
        return;
    }
    if (!IsOlderItemPage(page, host_.Settings(), pageUrl_)) {
        host_.Log("未能识别宝贝页面，按普通网页采集");
        std::string_view markup = page;
        TGenericCollector(host_).CollectPage(markup, pageUrl_, rendered);
        return;
    }
    // The charset only converts the title and number for the log. itemId_ keeps the page's bytes,
    // and SafeItemName later makes folder names from them.
    const std::string charset = PageCharset(page);
    const std::string title = PageTextAsUtf8(ItemTitleOf(page, charset), charset);
    itemId_ = ItemIdOf(page, pageUrl_);
    host_.Log("宝贝ID:" + PageTextAsUtf8(itemId_, charset) + ", 宝贝名称:" + title);
    host_.Log("准备下载图片...");
    // The main pictures start before the description is looked up, so a failed description never
    // stops them.
    CollectMainPictures(page);

    // A page that holds its description itself serves when the description address fails.
    const auto collectInlineDescription = [&] {
        // The inline description lies inside the page, so its pictures resolve against the page's
        // base_.
        const std::string description = InlineDescription(page);
        if (description.empty())
            return;
        host_.Log("改用页面内的宝贝描述,正在下载宝贝描述图片...");
        CollectDescPictures(description, base_);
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
    const TResult<TFetchedText> description = host_.FetchLogged(descUrl, "读取描述出错：");
    if (!description) {
        collectInlineDescription();
        return;
    }
    host_.Log("读取宝贝描述成功,正在下载宝贝描述图片...");
    // Description servers answer with a script, var desc='...';, or with the HTML itself.
    CollectDescPictures(ScriptStringDocument(description.Value().body),
                        description.Value().finalUrl);
}

void TItemCollector::CollectToday(const std::string& page, const TTodayItemPage& item)
{
    // The address names the item; a drawn page's links name others too.
    itemId_ = ItemNumberOf(pageUrl_);
    if (itemId_.empty())
        itemId_ = ItemIdOf(page, pageUrl_);
    // The drawn page's document title carries the item's too, behind the site's name.
    const std::string title = item.Title.empty() ? ItemTitleOf(page, "UTF-8") : item.Title;
    host_.Log("宝贝ID:" + itemId_ + ", 宝贝名称:" + title);
    host_.Log("准备下载图片...");
    // The gallery folder is always made and logged, even when empty. Variants get a folder only
    // when there are some, and a missing description only logs.
    const int main = StartAll(item.Gallery, "_宝贝主图", "_", "mainpiclist.txt");
    host_.Log("共有 " + std::to_string(main) + " 张宝贝主图正在下载中...");
    if (!item.Variants.empty()) {
        const int variants = StartAll(item.Variants, "_规格图片", "_sku_", "skupiclist.txt");
        host_.Log("共有 " + std::to_string(variants) + " 张规格图片正在下载中...");
    }
    if (item.Description.empty()) {
        host_.Log("没有分析到宝贝描述链接.");
        return;
    }
    host_.Log("读取宝贝描述成功,正在下载宝贝描述图片...");
    const int description = StartAll(item.Description, "_描述图片", "_desc_", "descpiclist.txt");
    host_.Log("共有 " + std::to_string(description) + " 张描述图片正在下载中...");
}

// Every address takes a number whether it starts or not, so file n is always the nth address. For
// example, with name "123", infix "_sku_" and a second address ending in ".jpg", the file is
// "123_sku_2.jpg".
int TItemCollector::StartAll(const std::vector<std::string>& addresses,
                             const std::string& folderSuffix, const std::string& infix,
                             const std::string& listName)
{
    const std::string name = ItemNameIn(host_.SaveDir(), itemId_);
    const std::string folder = MakeItemFolder(host_.SaveDir(), name, folderSuffix);
    TPictureList pictures;
    int number = 0;
    int started = 0;
    for (const std::string& address : addresses) {
        const std::string fileName =
            name + infix + std::to_string(++number) + PictureExtension(address);
        if (host_.StartPicture(address, folder, fileName, pictures) == TPictureStart::Started)
            ++started;
    }
    SaveList(pictures, folder + listName);
    return started;
}

void TItemCollector::CollectMainPictures(const std::string& page)
{
    // Each match runs from a thumbnail's opening division to the first closing division after it,
    // which is one thumbnail per match.
    static const TPatternScan thumbnails(R"(<div class="tb-pic tb-s40">.*?<\/div>)");
    const std::string name = ItemNameIn(host_.SaveDir(), itemId_);
    const std::string folder = MakeItemFolder(host_.SaveDir(), name, "_宝贝主图");
    TPictureList pictures;
    int number = 0;  // every match gets its file number, started or not
    int started = 0;
    const auto start = [&](const std::string& address,
                           std::vector<TFullSizeCandidate> candidates) {
        ++number;
        // Main pictures are always named ".jpg", unlike the drawn page's, which keep their own
        // extension.
        const std::string fileName = name + "_" + std::to_string(number) + ".jpg";
        if (host_.StartPicture(address, folder, fileName, pictures, {}, std::move(candidates)) ==
            TPictureStart::Started)
            ++started;
    };
    const bool fullSize = host_.FullSizeWanted();
    thumbnails.Scan(page, [&](std::string_view match) {
        const std::string division(match);
        const std::string address = MainPictureAddress(division);
        // A thumbnail without an address still takes its number, and fails as such.
        if (IsBlank(address)) {
            start(address, {});
            return;
        }
        std::vector<TFullSizeCandidate> candidates;
        // Candidates are gathered only when full size is wanted. Blank ones are dropped and the
        // rest resolve against base_ in MainPictureCandidates' order.
        if (fullSize)
            for (TFullSizeCandidate& candidate : MainPictureCandidates(division))
                if (!IsBlank(candidate.Url)) {
                    candidate.Url = ResolveUrl(base_, candidate.Url);
                    candidates.push_back(std::move(candidate));
                }
        start(ResolveUrl(base_, address), std::move(candidates));
    });
    // Pages without the old thumbnail strip show their pictures in a thumbnail list.
    if (number == 0)
        for (const std::string& address : ThumbnailListAddresses(page, base_))
            start(address, {});
    SaveList(pictures, folder + "mainpiclist.txt");
    host_.Log("共有 " + std::to_string(started) + " 张宝贝主图正在下载中...");
}

void TItemCollector::CollectDescPictures(const std::string& description,
                                         const std::string& descUrl)
{
    static const TPatternScan references(kPictureTagPattern);
    // Description pictures resolve against the description's own <base>, or descUrl when it has
    // none.
    const std::string base = PageBaseOf(description, descUrl);
    const std::string name = ItemNameIn(host_.SaveDir(), itemId_);
    const std::string folder = MakeItemFolder(host_.SaveDir(), name, "_描述图片");
    TPictureList pictures;
    int number = 0;
    int started = 0;
    references.Scan(description, [&](std::string_view match) {
        const std::string address = DescPictureAddress(std::string(match), base);
        // Empty addresses and repeated ones are skipped before they take a number, so each picture
        // is downloaded once.
        if (address.empty() || pictures.HasAddress(address))
            return;
        ++number;
        const std::string fileName = name + "_desc_" + std::to_string(number) + ".jpg";
        const TPictureStart start = host_.StartPicture(address, folder, fileName, pictures);
        if (start == TPictureStart::Started)
            ++started;
        // An address that is no picture's leaves no gap in the numbers.
        if (start == TPictureStart::Skipped)
            --number;
    });
    host_.Log("共有 " + std::to_string(started) + " 张描述图片正在下载中...");
    SaveList(pictures, folder + "descpiclist.txt");
}

void TItemCollector::SaveList(const TPictureList& pictures, const std::string& path)
{
    // When the ListOnly setting is on, no list file is written here.
    if (host_.Settings().ListOnly)
        return;
    if (const TResult<void> saved = pictures.SaveList(path); !saved)
        host_.ListNotWritten(saved.Error().reason);
}
