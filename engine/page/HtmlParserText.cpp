/*
 * Turns the UTF-8 that libxml2 gives back into the page's bytes, and runs the parser's global
 * set-up only once.
 */
#include "engine/page/HtmlParserText.h"

#include "platform/AsciiText.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <mutex>

std::string PageBytes(const unsigned char* text, size_t length)
{
    const auto* chars = reinterpret_cast<const char*>(text);
    // Pure ASCII reads the same either way, so it is copied whole.
    if (std::all_of(chars, chars + length, IsAsciiByte))
        return std::string(chars, length);
    std::string bytes;
    bytes.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        // A lead byte 0xC2 or 0xC3 followed by a continuation byte encodes one Latin-1 byte: C3 A9
        // gives (0x03 << 6) | 0x29 = 0xE9. Any other sequence is copied as it stands.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < length && IsUtf8Continuation(chars[i + 1])) {
            bytes += static_cast<char>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
            ++i;
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

std::string PageBytes(const unsigned char* text)
{
    return text ? PageBytes(text, std::strlen(reinterpret_cast<const char*>(text)))
                : std::string();
}

void InitHtmlParserOnce()
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });
}
