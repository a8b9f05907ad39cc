/*
 * Reads the page's references once through FindPageReferences and resolves them against the page's
 * base. Thumbnails with a page behind them go to onThumbnail, links to pictures and linked
 * thumbnails go to onLinked, and other pictures go to onAddress. Style sheets are fetched once
 * each, and their pictures are resolved against the sheet's final address. One counter bounds
 * every hand-off.
 */
#include "engine/page/PagePictures.h"

#include "engine/page/PageReferences.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/StyleReferences.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <set>

namespace {

// data:, javascript:, blob: and the like; not a broken http address.
bool IsOtherScheme(const std::string& value)
{
    return HasOtherScheme(TrimmedView(value));
}

// A <base href> that fails to resolve falls back to pageUrl.
std::string BaseOf(const TPageReferences& found, const std::string& pageUrl)
{
    std::string baseHref;
    const bool hasBase =
        !found.baseHref.empty() && ResolveHttpUrl(pageUrl, found.baseHref, baseHref);
    return hasBase ? baseHref : pageUrl;
}

}  // namespace

std::string PageBaseOf(std::string_view page, const std::string& pageUrl)
{
    return BaseOf(FindPageReferences(page), pageUrl);
}

TScanSkipped ScanPagePictures(std::string_view page, const std::string& pageUrl,
                              const TFetchText& fetch, const TOnPictureAddress& onAddress,
                              const TScanBounds& bounds, const TOnThumbnail& onThumbnail,
                              const TOnPictureAddress& onOtherScheme,
                              const TOnLinkedPicture& onLinked)
{
    TScanSkipped skipped;
    int pictures = 0;
    // Every route draws on the one count. With MaxPictures 2, a third picture is not handed on and
    // skipped.Pictures becomes 1.
    const auto counted = [&] {
        if (pictures >= bounds.MaxPictures) {
            ++skipped.Pictures;
            return false;
        }
        ++pictures;
        return true;
    };
    const auto handOn = [&](const std::string& picture) {
        if (counted())
            onAddress(picture);
    };
    const TPageReferences found = FindPageReferences(page);
    const TUrlResolver resolver(BaseOf(found, pageUrl));
    std::set<std::string> fetchedSheets;
    std::string address;
    std::string pageBehind;
    std::string linked;
    for (const TPageReference& reference : found.references) {
        if (reference.kind == TReferenceKind::Linked && !bounds.Linked)
            continue;
        if (!resolver.Resolve(reference.value, address)) {
            // Of the unresolved references, only pictures of another scheme are reported, as the
            // page wrote them.
            if (onOtherScheme && reference.kind == TReferenceKind::Picture &&
                IsOtherScheme(reference.value))
                onOtherScheme(reference.value);
            continue;
        }
        // A thumbnail past the bound never reaches onThumbnail and is counted as skipped further
        // down. One the caller declines falls through to the other routes.
        if (onThumbnail && bounds.Linked && !reference.pageBehind.empty()
            && pictures < bounds.MaxPictures && resolver.Resolve(reference.pageBehind, pageBehind)
            && onThumbnail(address, pageBehind)) {
            ++pictures;
            continue;
        }
        if (onLinked && bounds.Linked && reference.link) {
            if (counted())
                onLinked(address, std::string());
            continue;
        }
        if (onLinked && bounds.Linked && !reference.linkedPicture.empty()
            && resolver.Resolve(reference.linkedPicture, linked)) {
            if (counted())
                onLinked(linked, address);
            continue;
        }
        if (reference.kind != TReferenceKind::Stylesheet) {
            handOn(address);
            continue;
        }
        // One level: the sheets the page names, not those they import in turn.
        if (fetchedSheets.count(address) != 0)
            continue;
        // Bounds distinct sheets; a repeated sheet was already skipped above without being
        // counted.
        if (static_cast<int>(fetchedSheets.size()) >= bounds.MaxSheets) {
            ++skipped.Sheets;
            continue;
        }
        fetchedSheets.insert(address);
        const TResult<TFetchedText> sheet = fetch(address);
        if (!sheet)
            continue;
        const TUrlResolver sheetResolver(sheet.Value().finalUrl);
        std::string picture;
        for (const std::string& value : StylePictureReferences(sheet.Value().body))
            if (sheetResolver.Resolve(value, picture))
                handOn(picture);
    }
    skipped.Handed = pictures;
    return skipped;
}
