#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small readers of markup and script text, for page forms that fixed markers cannot reach.
// Tag and attribute names match whatever the case of their ASCII letters; bytes stay as found.

// True when text holds no blank, quote or angle bracket: a value cut out of markup or script
// that ran past its own end holds one, an address never does.
bool IsBareValue(const std::string& text);

// The value of attribute name in tag (the text from "<" to ">"): quoted or bare; empty when
// the tag has no such attribute.
std::string AttributeValue(const std::string& tag, const std::string& name);

// What lies inside the element that opens at the first occurrence of openingMarker ("<div
// id=\"x\"", "<h1"), up to its own closing tag, nested ones of its name counted; up to the end
// of text when it is never closed; empty when the marker is absent.
std::string ElementContent(const std::string& text, const std::string& openingMarker);
// The same for the first such element at or after position from.
std::string ElementContent(const std::string& text, const std::string& openingMarker,
                           size_t from);

// The element's text: tags dropped, blanks at the ends trimmed.
std::string TextOf(const std::string& markup);

// The first quoted value after `key` and a colon in script data that is an address ("//..."
// or "http...", no blank, quote or angle bracket), also when chosen by a condition
// (key: a ? 'x' : 'y').
std::string ScriptAddress(const std::string& text, const std::string& key);

// The addresses of the first array of `key` in script data that holds any (key: ["//a",
// "//b"], "key":["http:\/\/c"]), in order, "\/" read as "/"; values that are no address
// are left out.
std::vector<std::string> ScriptAddressList(const std::string& text, const std::string& key);

// The first value of `key` in script data that is a run of digits: key: "123", "key":123 and,
// with equalsToo, key=123.
std::string ScriptNumber(const std::string& text, const std::string& key, bool equalsToo);

// The string of a script document of the form var name='...'; with its escapes read; the text
// itself when it is not of that form.
std::string ScriptStringDocument(const std::string& text);

// Every tag of that name in text ("<img ...>"), from "<" to ">", in order.
std::vector<std::string> TagsNamed(const std::string& text, const std::string& name);
