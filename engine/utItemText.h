#pragma once

#include <string>

// Reading an item page and its description by their fixed markers. Bytes stay as found.

// The hidden title when it is non-blank and at most 60 bytes, as it stands; otherwise the
// trimmed heading of the first non-blank heading division.
std::string ItemTitleOf(const std::string& page);

// The hidden number field, or else the text between "item_id=" and the next "&".
std::string ItemIdOf(const std::string& page);

// The description's address from the first of its four sources that names one; empty when
// none does. prefix is the description server's scheme and host, shortPrefix the same cut
// before the host's first dot.
std::string DescAddressOf(const std::string& page, const std::string& prefix,
                          const std::string& shortPrefix);

// The picture of one thumbnail division, in its larger size.
std::string MainPictureAddress(const std::string& match);

// The picture that one description match names, resolved against descUrl when relative;
// empty when the match names none.
std::string DescPictureAddress(const std::string& match, const std::string& descUrl);
