#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a style sheet or a style attribute names, each list in the text's order.
struct TStyleReferences {
    // The value of every url() outside comments, strings and @font-face blocks, and every
    // string candidate of image-set() / -webkit-image-set(): in a background, list-style,
    // border-image or content declaration whatever it names ("/AA1Q.img?f=png" counts),
    // elsewhere when its address has a picture extension or none at all (so "/thumb?id=3"
    // counts and fonts, cursors' .cur aside, scripts and behaviours do not). url(none),
    // url(inherit) and the like, url() and "#fragment" references name nothing.
    std::vector<std::string> pictures;
    // The sheets @import names, as url() or as a string.
    std::vector<std::string> imports;
};

// Values are as written, quotes removed; data: values included (the resolver refuses them).
// One pass over the text, however large.
TStyleReferences ScanStyle(std::string_view css);

// ScanStyle(css).pictures.
std::vector<std::string> StylePictureReferences(std::string_view css);
