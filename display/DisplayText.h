#pragma once

#include <string>

// Engine bytes as UTF-8 for display. The text is cut at bytes that no multi-byte character
// of UTF-8 or GB18030 can hold (controls, blank, punctuation, digits aside); each piece that
// is valid UTF-8 stays as it is, any other piece is read as GB18030. A byte that neither
// reading takes becomes U+FFFD, and so does every bidi control (U+202A to U+202E, U+2066
// to U+2069), which would turn the text around it on screen.
std::string DisplayText(const std::string& bytes);
