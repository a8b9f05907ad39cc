#pragma once

#include <string>
#include <string_view>

// The pattern-and-marker rule that picks picture references out of a page: the item
// description collector's rule, and the generic collector's rule before it read pages with
// an HTML parser (the scan benchmark measures against it).

// Picture tags and background attributes, matched caseless and dot-all.
extern const char* const kPictureTagPattern;

// The reference one match names, without quotes and later attributes; empty when none.
std::string ReferenceOfMatch(std::string_view match);
