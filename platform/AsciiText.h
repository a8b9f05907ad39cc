#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Byte-text rules that know ASCII letters only: every other byte is itself, whatever the
// locale. The one home of case folding, trimming, control bytes, hex digits and UTF-8 for
// the whole program.

inline char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool IsAsciiByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or more of the digits 0 to 9 and nothing else.
inline bool IsAsciiDigits(std::string_view text)
{
    for (const char c : text)
        if (!IsAsciiDigit(c))
            return false;
    return !text.empty();
}

inline bool IsAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

inline bool IsAsciiLetter(char c)
{
    return IsAsciiLower(c) || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiAlphanumeric(char c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// The blanks that separate the words of markup, style sheets and srcset lists.
constexpr const char* kAsciiWhitespace = " \t\n\f\r";

inline bool IsAsciiWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Bytes 0 to 32, space included: what trimming removes at both ends.
inline bool IsTrimmable(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Bytes 0 to 31 and DEL: what a terminal obeys and a request line or file name must not hold.
inline bool IsControlByte(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// The value of a hex digit in either case; -1 for any other byte.
inline int HexDigitValue(char c)
{
    if (IsAsciiDigit(c))
        return c - '0';
    const char lower = LowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Every "%" and two hex digits as the byte they name; any other "%" stays as it is.
std::string PercentDecoded(std::string_view text);
// Appends byte as "%" and two hex digits in capitals, as an address carries it.
void AppendPercentEscaped(std::string& out, unsigned char byte);
// Two hex digits in small letters for each byte.
std::string HexOf(std::string_view bytes);

std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);

// The text without trimmable bytes at either end.
std::string_view TrimmedView(std::string_view text);
std::string Trimmed(std::string_view text);
// Nothing but trimmable bytes.
bool IsBlank(std::string_view text);

inline bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// Where marker first stands in text at or after from, ASCII case ignored; npos when nowhere.
size_t FindIgnoringAsciiCase(std::string_view text, std::string_view marker, size_t from = 0);

// The length of the strict UTF-8 character at text[at] (shortest form, no surrogate, at most
// U+10FFFF); 0 when none starts there.
size_t Utf8CharLength(std::string_view text, size_t at);
bool IsValidUtf8(std::string_view text);
// The bytes after a UTF-8 character's first.
inline bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// The longest start of text of at most maxBytes that splits no UTF-8 character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);
// Appends code point code in UTF-8.
void AppendUtf8(std::string& text, uint32_t code);
