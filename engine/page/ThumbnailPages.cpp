/*
 * Holds back thumbnails whose links lead to other pages of the same host, then reads those pages
 * for each one's full-size picture. HoldBack is called for each thumbnail before Read; Read
 * fetches each distinct page once, up to maxPages, and keeps a picture only when exactly one page
 * gave it. The result copies every held thumbnail with fullSize filled or left empty.
 */
#include "engine/page/ThumbnailPages.h"

#include "engine/page/PageBehindThumbnail.h"
#include "engine/page/PictureAddressShape.h"
#include "platform/UrlParts.h"

#include <set>

namespace {

std::string HostOf(const std::string& url)
{
    TUrlParts parts;
    return ReadUrlParts(url, parts) ? parts.host : std::string();
}

}  // namespace

TThumbnailPages::TThumbnailPages(const std::string& pageUrl, int maxPages)
    : host_(HostOf(pageUrl)), pageUrl_(NormalizedUrl(pageUrl)), maxPages_(maxPages)
{
}

bool TThumbnailPages::HoldBack(const std::string& thumbnail, const std::string& pageBehind)
{
    // Nothing is held when page reading is off, the page's host is unknown, the link leaves that
    // host, or it leads back to the page itself.
    if (maxPages_ <= 0 || host_.empty() || HostOf(pageBehind) != host_
        || NormalizedUrl(pageBehind) == pageUrl_)
        return false;
    held_.push_back({thumbnail, pageBehind, std::string()});
    return true;
}

TThumbnailPagesRead TThumbnailPages::Read(const TFetchText& fetch,
                                          const std::function<bool()>& cancelled)
{
    TThumbnailPagesRead read;
    // Each page's picture ("" for none), and the pages that gave each picture.
    std::map<std::string, std::string> pictureOfPage;
    std::map<std::string, std::set<std::string>> pagesOfPicture;
    for (const TThumbnailPicture& held : held_) {
        const std::string page = NormalizedUrl(held.pageBehind);
        // Thumbnails linking to one page share a single fetch and its picture.
        if (pictureOfPage.count(page) != 0)
            continue;
        // A skipped page still gets an empty entry, so its thumbnails come back with no fullSize.
        if (read.pagesRead >= maxPages_ || cancelled()) {
            pictureOfPage[page];
            ++read.pagesSkipped;
            continue;
        }
        ++read.pagesRead;
        TPagePicture found;
        // A failed fetch leaves found empty; the address after redirects is the base for the
        // page's references.
        if (const TResult<TFetchedText> fetched = fetch(held.pageBehind)) {
            const std::string& finalUrl = fetched.Value().finalUrl;
            found = FullSizePictureOfPage(fetched.Value().body,
                                          finalUrl.empty() ? held.pageBehind : finalUrl);
        }
        // A picture the page only shows or names for sharing may be another one (the
        // author's page behind a portrait shows the site's logo): it must bear the name.
        const std::string& picture =
            found.markedOriginal || SharesFileNameWord(held.thumbnail, found.address)
                ? found.address
                : std::string();
        pictureOfPage[page] = picture;
        if (!picture.empty())
            pagesOfPicture[NormalizedUrl(picture)].insert(page);
    }
    // A picture that several pages give is cleared on all of them; replaced counts only the pages
    // that keep one.
    for (auto& [page, picture] : pictureOfPage) {
        if (!picture.empty() && pagesOfPicture[NormalizedUrl(picture)].size() > 1)
            picture.clear();
        else if (!picture.empty())
            ++read.replaced;
    }
    read.pictures = held_;
    for (TThumbnailPicture& picture : read.pictures)
        picture.fullSize = pictureOfPage[NormalizedUrl(picture.pageBehind)];
    return read;
}
