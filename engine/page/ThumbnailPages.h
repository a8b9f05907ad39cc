#pragma once

#include "engine/page/PagePictures.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A thumbnail held back, and the picture that goes on in its place.
struct TThumbnailPicture {
    std::string thumbnail;
    std::string pageBehind;
    std::string fullSize;  // the page's full-size picture; "" when the thumbnail stays
};

// What reading the pages behind a page's thumbnails came to.
struct TThumbnailPagesRead {
    std::vector<TThumbnailPicture> pictures;  // in the order the thumbnails came
    int pagesRead = 0;      // pages asked for
    int pagesSkipped = 0;   // pages beyond the limit, their thumbnails kept
    int replaced = 0;       // pages whose picture took their thumbnails' place
};

// The thumbnails of a page that link to a page of the same site (a wiki's file description
// page, a gallery's photo page), held back until those pages are read, one level: each page
// once, at most maxPages of them; its full-size picture (FullSizePictureOfPage) then takes
// the place of its thumbnails when the page marks it as the original or its file name shares
// a word with the first thumbnail's (SharesFileNameWord). A picture two or more pages give is
// the site's own (a logo named for sharing) and no thumbnail's original: those thumbnails
// stay, as do those whose page cannot be read or names no picture of theirs.
class TThumbnailPages {
public:
    TThumbnailPages(const std::string& pageUrl, int maxPages);

    // False when the thumbnail is to go on at once: its page is on another site, or the
    // page itself.
    bool HoldBack(const std::string& thumbnail, const std::string& pageBehind);
    bool Empty() const { return held_.empty(); }

    // Reads the pages through fetch, in the order their thumbnails came, until cancelled
    // says stop (the rest keep their thumbnails).
    TThumbnailPagesRead Read(const TFetchText& fetch, const std::function<bool()>& cancelled);

private:
    std::string host_;
    std::string pageUrl_;
    int maxPages_;
    std::vector<TThumbnailPicture> held_;
};
