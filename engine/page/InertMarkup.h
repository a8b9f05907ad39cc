#pragma once

#include <string>
#include <string_view>

// page without what cannot name a picture, so that the parser, which costs far more per byte
// than this pass, is spared it:
// - text between a ">" and the next "<" holding none of < > " ' = & ( ) * { }: outside tags
//   it is text, or the inside of a comment, script or style rule, and holds no reference, no
//   url(), no string and no end of anything;
// - whole tags of elements such as a, p, div, span, td that carry no background, style or
//   data- attribute, whose quoted values hold no < or > and with no "--" in them (so no
//   comment loses its end), and which begin no script, style or other raw text.
// A page with an <a> that may link to a picture, or whose "</a" comes after an <img or
// <picture (a thumbnail that may lead to the page behind it), comes back whole: where such a
// link ends, and so which thumbnail it wraps, may depend on any tag around it.
// Dropping these changes no reference the parser finds; only a quoted value that itself
// holds such a tag or text between ">" and "<" would lose it.
std::string WithoutInertMarkup(std::string_view page);
