#pragma once

#include <cstddef>
#include <string>

// libxml2 hands text over as UTF-8 of the Latin-1 reading the scans feed it: this turns it
// back into the page's bytes. A character reference beyond Latin-1 (&#x4E2D;) stays UTF-8,
// as a browser sends it.
std::string PageBytes(const unsigned char* text, size_t length);
// The same for a text that ends at its NUL; "" for none.
std::string PageBytes(const unsigned char* text);

// libxml2's global set-up, once: it is not safe to race, and reader tasks parse at once.
void InitHtmlParserOnce();
