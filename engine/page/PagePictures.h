#pragma once

#include "engine/page/FetchedText.h"

#include <functional>
#include <limits>
#include <string>
#include <string_view>

// One picture's address, in the order the page names it; repeats are the caller's to skip.
using TOnPictureAddress = std::function<void(const std::string& address)>;
// A thumbnail whose link leads to pageBehind, an http(s) page: true when the caller takes it
// (to look for its full-size picture there), false when it goes on to onAddress.
using TOnThumbnail =
    std::function<bool(const std::string& address, const std::string& pageBehind)>;

// A picture behind an <a href> (link), with the thumbnail the link wraps ("" when it wraps
// none); the thumbnail's other sizes come with the same link.
using TOnLinkedPicture =
    std::function<void(const std::string& link, const std::string& thumbnail)>;

// How much of a page a scan takes, and what it left.
struct TScanBounds {
    int MaxPictures = std::numeric_limits<int>::max();  // addresses handed on, repeats too
    int MaxSheets = std::numeric_limits<int>::max();    // style sheets fetched
    bool Linked = true;  // pictures behind links and named for sharing taken too
};
struct TScanSkipped {
    int Pictures = 0;
    int Sheets = 0;
    int Handed = 0;  // of bounds.MaxPictures, so that pictures found after the scan share them
};

// The generic collector's scan of one page that arrived from pageUrl (its address after
// redirects): every picture reference the page names, resolved against its <base href> or
// its own address, and the pictures of the style sheets it links or its <style> blocks
// @import (one level: not the sheets those import), each sheet fetched once through fetch
// and resolved against its own final address, where the page names it. Only
// http and https addresses come out (never data:, javascript:, about: or mailto:), without
// fragment, with the page's capitals. A sheet that cannot be fetched is skipped without a
// word. onAddress runs after the page is parsed, outside the parser, and may throw. Beyond
// bounds, addresses and sheets are skipped and counted. A thumbnail wrapped in a link to a
// page goes to onThumbnail first, when given. onOtherScheme, when given, hears of each
// picture the page itself names by an address of another scheme, as the page writes it.
// onLinked, when given, takes in place of onAddress each link to a picture and each
// thumbnail wrapped in one.
TScanSkipped ScanPagePictures(std::string_view page, const std::string& pageUrl,
                              const TFetchText& fetch, const TOnPictureAddress& onAddress,
                              const TScanBounds& bounds = {},
                              const TOnThumbnail& onThumbnail = {},
                              const TOnPictureAddress& onOtherScheme = {},
                              const TOnLinkedPicture& onLinked = {});

// The address a page's references resolve against, as a browser takes it: the first
// <base href> resolved against pageUrl where it is an http or https address, else pageUrl.
std::string PageBaseOf(std::string_view page, const std::string& pageUrl);
