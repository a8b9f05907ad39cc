#include "display/DisplayText.h"

#include "platform/TextCodec.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// No byte of a multi-byte character is one of these, in UTF-8 and in GB18030 alike.
bool IsBoundary(unsigned char byte)
{
    return byte < 0x30 || (byte >= 0x3A && byte <= 0x3F);
}

// Length of the UTF-8 character at text[at], 0 when none starts there.
size_t Utf8CharLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

bool IsValidUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8CharLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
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
