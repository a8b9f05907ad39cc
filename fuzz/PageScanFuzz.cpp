// Any bytes as a page: the scan that finds its pictures, its style sheets and srcset lists.
#include "engine/page/FullSizeRules.h"
#include "engine/page/PageBehindThumbnail.h"
#include "engine/page/PagePictures.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/SrcsetCandidates.h"
#include "engine/page/StyleReferences.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Every sheet the page links is the same bytes again, so sheets are scanned too.
    const TFetchText fetch = [&](const std::string& url) -> TResult<TFetchedText> {
        return TFetchedText{bytes, url};
    };
    ScanPagePictures(
        bytes, "http://h.example/dir/page.html", fetch,
        [](const std::string& address) {
            (void)CleanedAddress(address);
            (void)FullSizeCandidates(address);
            (void)ShownSizeOf(address);
        },
        TScanBounds{1000, 4},
        [](const std::string& address, const std::string& page) {
            (void)CleanedAddress(address);
            return !CleanedAddress(page).empty();
        });
    (void)FullSizePictureOfPage(bytes, "http://h.example/dir/photo/7");
    (void)StylePictureReferences(bytes);
    (void)LargestCandidate(SrcsetCandidates(bytes));
    return 0;
}
