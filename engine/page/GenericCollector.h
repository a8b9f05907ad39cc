#pragma once

#include "engine/page/CollectorHost.h"
#include "engine/page/PagePictures.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class TThumbnailPages;

// Collects the pictures of an ordinary page into the save folder, with "piclist.txt".
class TGenericCollector {
public:
    explicit TGenericCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);
    // The same for a page already fetched (and rendered, with the pictures only its
    // requests showed).
    void CollectPage(std::string_view page, const std::string& pageUrl,
                     const std::vector<std::string>& rendered);

private:
    // Reads the pages behind the held-back thumbnails and starts each page's full-size
    // picture with its thumbnail to fall back on, or the thumbnail alone (the picture "");
    // gives the thumbnails that were replaced.
    std::set<std::string> StartBehindThumbnails(TThumbnailPages& pages,
                                                const TOnLinkedPicture& startPicture);

    ICollectorHost& host_;
};
