#pragma once

#include <string>
#include <string_view>
#include <vector>

// The picture references of a style sheet or a style attribute, in their order: the value
// of every url() outside comments, strings and @font-face blocks whose address has a picture
// extension or none at all (so "/thumb?id=3" counts and fonts, cursors' .cur aside, scripts
// and behaviours do not). Values are as written, quotes removed; data: values included (the
// resolver refuses them). One pass over the text, however large.
std::vector<std::string> StylePictureReferences(std::string_view css);
