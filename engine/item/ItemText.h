#pragma once

#include "engine/page/FullSizeRules.h"

#include <string>
#include <string_view>
#include <vector>

// Reading an item page and its description: the fixed markers first, then the forms of later
// item pages where those find nothing. Bytes stay as found.

// The extensions an item page's pictures carry, as the older names keep them.
inline constexpr std::string_view kItemPictureExtensions[] = {".jpg", ".jpeg", ".png", ".gif",
                                                              ".webp"};

// The hidden title when it is non-blank and at most 60 bytes, as it stands; otherwise the
// trimmed heading of the first non-blank heading division; then the newer heading, then the
// page's <title> without the site's suffix (written in charset, iconv's name or empty).
std::string ItemTitleOf(const std::string& page, const std::string& charset);

// The hidden number field, or else the text between "item_id=" and the next "&"; when that is
// not a number, the id= of pageUrl or the page's own itemId, if either is one.
std::string ItemIdOf(const std::string& page, const std::string& pageUrl);

// The description's address from the first of its four sources that names one, else from the
// page's descUrl data; made whole against pageUrl; empty when no source names one. prefix is
// the description server's scheme and host, shortPrefix the same cut before the first dot.
std::string DescAddressOf(const std::string& page, const std::string& prefix,
                          const std::string& shortPrefix, const std::string& pageUrl);

// The picture of one thumbnail division, in its larger size.
std::string MainPictureAddress(const std::string& match);
// The addresses a main picture's thumbnail division is asked in: the original the
// full-size rules name, then MainPictureAddress's copy, then the thumbnail itself.
std::vector<TFullSizeCandidate> MainPictureCandidates(const std::string& match);

// The large pictures of the thumbnail list of later item pages, or of their setup data's
// auctionImages when the page holds no list, made whole against pageUrl.
std::vector<std::string> ThumbnailListAddresses(const std::string& page,
                                                const std::string& pageUrl);

// The picture that one description match names, resolved against descUrl when relative;
// empty when the match names none.
std::string DescPictureAddress(const std::string& match, const std::string& descUrl);

// The description the page already holds, when it holds any picture; empty otherwise.
std::string InlineDescription(const std::string& page);

// The address up to and including its first picture extension: a thumbnail's large picture.
std::string LargePictureAddress(const std::string& address);
