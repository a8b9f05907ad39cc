#pragma once

#include "engine/page/CollectorHost.h"
#include "engine/page/PagePictures.h"

#include <set>
#include <string>

class TThumbnailPages;

// Collects the pictures of an ordinary page into the save folder, with "piclist.txt".
class TGenericCollector {
public:
    explicit TGenericCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);

private:
    // Reads the pages behind the held-back thumbnails and starts each page's full-size
    // picture, or its thumbnails; gives the thumbnails that were replaced.
    std::set<std::string> StartBehindThumbnails(TThumbnailPages& pages,
                                                const TOnPictureAddress& startPicture);

    ICollectorHost& host_;
};
