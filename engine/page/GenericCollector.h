#pragma once

#include "engine/page/CollectorHost.h"
#include "engine/page/PagePictures.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class TPagePictureStarts;
class TPictureList;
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
    // Scans the page and starts its pictures, holding back the thumbnails whose link leads
    // to a page into pages.
    TScanSkipped Scan(std::string_view markup, const std::string& pageUrl,
                      TPagePictureStarts& starts, TThumbnailPages& pages);
    // Reads the pages behind the held-back thumbnails and starts each page's full-size
    // picture with its thumbnail to fall back on, or the thumbnail alone (the picture "");
    // gives the thumbnails that were replaced.
    std::set<std::string> StartBehindThumbnails(TThumbnailPages& pages,
                                                const TOnLinkedPicture& startPicture);

    // Starts what only the rendered page showed, skipping past the page's budget and the
    // thumbnails that were replaced.
    void StartRendered(const std::vector<std::string>& rendered,
                       const std::set<std::string>& replaced, TPagePictureStarts& starts,
                       TScanSkipped& skipped);
    // Writes the page's "piclist.txt", unless the run only lists the addresses.
    void SaveList(TPictureList& pictures);

    ICollectorHost& host_;
};
