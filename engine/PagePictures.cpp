/*
 * Collects every picture address of a page. FindPageReferences lists the page's references, which
 * are resolved against a valid base href or else the page's address. Pictures go straight to
 * onAddress, while style sheets are fetched through TSheetReader. The reader follows imports
 * before reporting a sheet's own pictures, and it shares one set of fetched addresses across the
 * whole page.
 */
#include "engine/PagePictures.h"

#include "engine/PageReferences.h"
#include "engine/StyleReferences.h"
#include "engine/utResolveUrl.h"

#include <set>

namespace {

// Sheets imported by sheets are followed this deep; a loop ends at the first repeat anyway.
constexpr int kMostImportDepth = 4;

// One reader serves a whole page, so a sheet linked twice, or imported in a loop, is fetched only
// once.
class TSheetReader {
public:
    TSheetReader(const TFetchText& fetch, const TOnPictureAddress& onAddress)
        : fetch_(fetch), onAddress_(onAddress) {}

    // The pictures of the sheet at address, after those of the sheets it imports.
    void Read(const std::string& address, int depth)
    {
        std::string sheet;
        std::string sheetUrl;
        // The address enters fetched_ before the fetch, so a sheet that fails is not tried again.
        // The page's sheets start at depth 1, so a chain of four sheets is read and a fifth import
        // is not.
        if (depth > kMostImportDepth || !fetched_.insert(address).second
            || !fetch_(address, sheet, sheetUrl))
            return;
        // Addresses in a sheet resolve against the address fetch reports, not the one asked for.
        const TUrlResolver resolver(sheetUrl);
        const TStyleReferences style = ScanStyle(sheet);
        std::string resolved;
        for (const std::string& value : style.imports)
            if (resolver.Resolve(value, resolved))
                Read(resolved, depth + 1);
        for (const std::string& value : style.pictures)
            if (resolver.Resolve(value, resolved))
                onAddress_(resolved);
    }

private:
    const TFetchText& fetch_;
    const TOnPictureAddress& onAddress_;
    std::set<std::string> fetched_;
};

}  // namespace

void ScanPagePictures(std::string_view page, const std::string& pageUrl,
                      const TFetchText& fetch, const TOnPictureAddress& onAddress)
{
    const TPageReferences found = FindPageReferences(page);
    std::string baseHref;
    const bool hasBase =
        !found.baseHref.empty() && ResolveHttpUrl(pageUrl, found.baseHref, baseHref);
    // A base href that fails to resolve is passed over, and the page's own address is used.
    const TUrlResolver resolver(hasBase ? baseHref : pageUrl);
    TSheetReader sheets(fetch, onAddress);
    std::string address;
    for (const TPageReference& reference : found.references) {
        if (!resolver.Resolve(reference.value, address))
            continue;
        if (reference.kind == TReferenceKind::Picture)
            onAddress(address);
        else
            sheets.Read(address, 1);
    }
}
