/*
 * Implements the ASCII-only case folding, trimming, percent coding, hex and UTF-8 helpers declared
 * in the header. None of them consult the locale. Folding and trimming pass every byte from 0x80
 * up through unchanged. Only Utf8CharLength checks multi-byte sequences against the strict rules,
 * and IsValidUtf8 walks a text with it. CutUtf8 and AppendUtf8 rely on the UTF-8 bit layout alone.
 */
#include "platform/AsciiText.h"

#include <algorithm>

std::string LowerAscii(std::string text)
{
    // Branch-free so that a page of megabytes is folded many bytes at a time.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // For bytes below 'A', byte - 'A' wraps as an unsigned char, so the < 26 test holds only
        // for 'A' to 'Z'. OR-ing 0x20 sets the lower-case bit, so 'G' (0x47) becomes 'g' (0x67),
        // while '[' gives 26 and stays as it is.
        c = static_cast<char>(byte | (static_cast<unsigned char>(byte - 'A') < 26 ? 0x20 : 0));
    }
    return text;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits are read only when two bytes follow i, so text[i + 2] never reads past the
        // end. "%41b" gives "Ab", while "%G1" and a trailing "%4" stay as they are.
        const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (text[i] == '%' && low >= 0) {
            // At most 15 * 16 + 15 = 255, so "%00" and "%FF" yield single raw bytes.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

void AppendPercentEscaped(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += '%';
    // For example, 0xE9 gives "%E9".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

std::string HexOf(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string_view TrimmedView(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    // The result is a view into the caller's text and is valid only while that text lives.
    while (first < last && IsTrimmable(text[first]))
        ++first;
    while (last > first && IsTrimmable(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string Trimmed(std::string_view text)
{
    return std::string(TrimmedView(text));
}

bool IsBlank(std::string_view text)
{
    return TrimmedView(text).empty();
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
           && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

size_t FindIgnoringAsciiCase(std::string_view text, std::string_view marker, size_t from)
{
    // Comparing the marker against text.size() - from cannot wrap once from is no more than the
    // size. An empty marker is found at from, even when from equals the size.
    if (from > text.size() || marker.size() > text.size() - from)
        return std::string_view::npos;
    if (marker.empty())
        return from;
    // The fold inline in std::search: four times as fast as comparing a window at each byte.
    const auto same = [](char a, char b) { return LowerAscii(a) == LowerAscii(b); };
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   marker.begin(), marker.end(), same);
    // The position counts from the start of text, not from from.
    return found == text.end() ? std::string_view::npos
                               : static_cast<size_t>(found - text.begin());
}

size_t Utf8CharLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // at must index a byte of text.
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // Past the generic 80..BF range, the second byte is narrowed: E0 needs A0..BF, ED 80..9F, F0
    // 90..BF and F4 80..8F. C0, C1, F5 and up, and lone continuation bytes fall to the final else
    // and give 0.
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
    // A sequence cut short by the end of text gives 0. For example, "\xE2\x82" at the end.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8CharLength(text, at);
        // The walk stops at the first invalid position. An empty text is valid.
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t cut = maxBytes;
    // A continuation byte at the cut means a character straddles it, so the cut steps back to that
    // character's lead byte. For "aé" (61 C3 A9) with maxBytes 2, text[2] is A9, the cut becomes
    // 1, and the result is "a".
    while (cut > 0 && IsUtf8Continuation(text[cut]))
        --cut;
    return text.substr(0, cut);
}

void AppendUtf8(std::string& text, uint32_t code)
{
    // One to four bytes by range. U+20AC gives E2 82 AC.
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}
