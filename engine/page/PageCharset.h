#pragma once

#include <string>
#include <vector>

// How a page's bytes are to be read, for showing its text; the bytes themselves never change.

// iconv's name for the page's charset: its byte order mark first, else the charset of its
// first <meta> that names one. Empty when the page names none.
std::string PageCharset(const std::string& page);

// Page text as UTF-8 read in charset; unchanged when charset is empty or unknown.
std::string PageTextAsUtf8(const std::string& text, const std::string& charset);

// A UTF-8 literal written as a page of that charset holds it; with an empty charset, as the
// pages of the marketplace may hold it (UTF-8, then GB18030).
std::vector<std::string> LiteralInPage(const std::string& utf8, const std::string& charset);
