#include "display/DisplayText.h"

#include "platform/AsciiText.h"
#include "platform/TextCodec.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// No byte of a multi-byte character is one of these, in UTF-8 and in GB18030 alike.
bool IsBoundary(unsigned char byte)
{
    return byte < 0x30 || (byte >= 0x3A && byte <= 0x3F);
}

std::string FromGb18030(const std::string& piece)
{
    if (const auto decoded = DecodeToUtf8(piece, "GB18030"))
        return *decoded;
    std::string shown;
    for (unsigned char byte : piece)
        shown += byte < 0x80 ? std::string(1, static_cast<char>(byte)) : kReplacement;
    return shown;
}

// The bidi embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) turn
// the text after them around on screen: a server could make a line read as another.
size_t BidiControlAt(const std::string& text, size_t at)
{
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xE2)
        return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const bool embedding = second == 0x80 && third >= 0xAA && third <= 0xAE;
    const bool isolate = second == 0x81 && third >= 0xA6 && third <= 0xA9;
    return embedding || isolate ? 3 : 0;
}

std::string WithoutBidiControls(std::string text)
{
    if (text.find('\xE2') == std::string::npos)
        return text;
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (const size_t length = BidiControlAt(text, at)) {
            shown += kReplacement;
            at += length;
        } else {
            shown += text[at++];
        }
    }
    return shown;
}

std::string Decoded(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    std::string shown;
    size_t at = 0;
    while (at < bytes.size()) {
        if (IsBoundary(static_cast<unsigned char>(bytes[at]))) {
            shown += bytes[at++];
            continue;
        }
        size_t end = at;
        while (end < bytes.size() && !IsBoundary(static_cast<unsigned char>(bytes[end])))
            ++end;
        const std::string piece = bytes.substr(at, end - at);
        shown += IsValidUtf8(piece) ? piece : FromGb18030(piece);
        at = end;
    }
    return shown;
}

}  // namespace

std::string DisplayText(const std::string& bytes)
{
    return WithoutBidiControls(Decoded(bytes));
}
