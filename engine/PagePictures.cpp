#include "PagePictures.h"

#include "PageReferences.h"
#include "StyleReferences.h"
#include "utResolveUrl.h"

#include <set>

void ScanPagePictures(std::string_view page, const std::string& pageUrl,
                      const TFetchText& fetch, const TOnPictureAddress& onAddress)
{
    const TPageReferences found = FindPageReferences(page);
    std::string base = pageUrl;
    std::string baseHref;
    if (!found.baseHref.empty() && ResolveHttpUrl(pageUrl, found.baseHref, baseHref))
        base = baseHref;
    std::set<std::string> fetchedSheets;
    for (const TPageReference& reference : found.references) {
        std::string address;
        if (!ResolveHttpUrl(base, reference.value, address))
            continue;
        if (reference.kind == TReferenceKind::Picture) {
            onAddress(address);
            continue;
        }
        std::string sheet;
        if (!fetchedSheets.insert(address).second || !fetch(address, sheet))
            continue;
        for (const std::string& value : StylePictureReferences(sheet)) {
            std::string picture;
            if (ResolveHttpUrl(address, value, picture))
                onAddress(picture);
        }
    }
}
