#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether an attribute's value has the shape of an address: http(s) or "//", a path from the
// root or the folder ("/a/b.jpg", "img/b.jpg", "./b", "?q"), or a bare file name made of the
// characters names are made of ("b.jpg"). No blank, quote, angle bracket, brace or backslash;
// not a "#fragment". Ids ("1*2KPm.jpeg", "42"), words ("true") and JSON are no addresses.
bool IsAddressValue(std::string_view value);

// The strings of a JSON object or array ("{"a":"\/x.jpg"}"), keys too, escapes read, in
// order; nothing when value does not begin with "{" or "[".
std::vector<std::string> JsonStrings(std::string_view value);

// A data- attribute that names a thing rather than holds it: "data-id", "data-image-id",
// "data-key", "data-name" and the like.
bool IsIdAttributeName(std::string_view name);

// The picture addresses a data- attribute holds: its value when it is an address, or the
// addresses among a JSON value's strings. A lazy-loading attribute ("data-src") holds a
// picture whatever its extension; any other only one whose path ends in a picture extension.
// A JSON string counts only when it is an absolute or root address or names a picture file.
std::vector<std::string> DataAttributeAddresses(std::string_view value, bool lazyAttribute);
