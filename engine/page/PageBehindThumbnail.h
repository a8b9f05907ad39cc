#pragma once

#include <string>
#include <string_view>

// The full-size picture of a page a thumbnail links to (a wiki's file description page, a
// gallery's photo page), resolved against the page's <base href> or pageUrl, its address
// after redirects: the link the page marks as its original (a wiki's link inside its
// "fullImageLink" or "fullMedia" box, an <a class="internal"> to a picture, a link to a
// picture whose text speaks of the original), else its og:image (or twitter:image), else its
// largest <img> by the width and height its markup gives.
struct TPagePicture {
    std::string address;          // "" when the page names none
    bool markedOriginal = false;  // the page marks it as its original
};
TPagePicture FullSizePictureOfPage(std::string_view page, const std::string& pageUrl);
