#include "engine/page/PagePictures.h"

#include "engine/page/PageReferences.h"
#include "engine/page/StyleReferences.h"
#include "engine/page/ResolveUrl.h"

#include <set>

void ScanPagePictures(std::string_view page, const std::string& pageUrl,
                      const TFetchText& fetch, const TOnPictureAddress& onAddress)
{
    const TPageReferences found = FindPageReferences(page);
    std::string baseHref;
    const bool hasBase =
        !found.baseHref.empty() && ResolveHttpUrl(pageUrl, found.baseHref, baseHref);
    const TUrlResolver resolver(hasBase ? baseHref : pageUrl);
    std::set<std::string> fetchedSheets;
    std::string address;
    for (const TPageReference& reference : found.references) {
        if (!resolver.Resolve(reference.value, address))
            continue;
        if (reference.kind == TReferenceKind::Picture) {
            onAddress(address);
            continue;
        }
        // One level: the sheets the page names, not those they import in turn.
        std::string sheet;
        std::string sheetUrl;
        if (!fetchedSheets.insert(address).second || !fetch(address, sheet, sheetUrl))
            continue;
        const TUrlResolver sheetResolver(sheetUrl);
        std::string picture;
        for (const std::string& value : StylePictureReferences(sheet))
            if (sheetResolver.Resolve(value, picture))
                onAddress(picture);
    }
}
