#pragma once

#include <string>

// Resolves reference against the absolute address base the way a browser does
// ("//host/x", "/x", "x", "../x", "?q", "#f"). A reference with a scheme of its own, and any
// reference when base has no scheme, is returned unchanged.
std::string ResolveUrl(const std::string& base, const std::string& reference);

// True when text begins with a scheme name followed by ":".
bool HasUrlScheme(const std::string& text);
