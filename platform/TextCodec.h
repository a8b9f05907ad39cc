#pragma once

#include <optional>
#include <string>

// Character set conversion through iconv. Charset names are iconv's ("GB18030", "BIG5-HKSCS").

// bytes read in charset, as UTF-8; a byte that starts no character of charset becomes U+FFFD.
// Empty when iconv does not know charset.
std::optional<std::string> DecodeToUtf8(const std::string& bytes, const std::string& charset);

// utf8 written in charset; empty when iconv does not know charset or charset cannot write
// every character of utf8.
std::optional<std::string> EncodeFromUtf8(const std::string& utf8, const std::string& charset);
