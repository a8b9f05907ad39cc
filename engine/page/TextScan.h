#pragma once

#include <string>

// Byte-string routines of the engine; the ASCII rules are platform/AsciiText's.
// Texts are bytes, positions count from 1, 0 means none.

// First occurrence, exact bytes; 0 when absent or either text is empty.
size_t Pos(const std::string& sub, const std::string& text);
bool Contains(const std::string& text, const std::string& sub);

// Left to right, never overlapping, never rescanning a replacement.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// Local time as "yyyymmddhhmmss" and as "hh:mm:ss".
std::string TimeStamp();
std::string LogTime();

// Text between the first start marker and the next end marker after it; markers match
// whatever the case of their ASCII letters. Empty when either is missing.
std::string ExtractBetween(const std::string& text, const std::string& startMarker,
                           const std::string& endMarker);

// File name that an address's last path segment names: cut at "?", "#", "&", trimmed.
std::string UrlFileName(const std::string& address);
