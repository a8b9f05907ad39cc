#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-text rules that know ASCII letters only: every other byte is itself, whatever the
// locale. The one home of case folding and trimming for the whole program.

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

std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);

// The text without trimmable bytes at either end.
std::string_view TrimmedView(std::string_view text);
std::string Trimmed(std::string_view text);
// Nothing but trimmable bytes.
bool IsBlank(std::string_view text);

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// Where marker first stands in text at or after from, ASCII case ignored; npos when nowhere.
size_t FindIgnoringAsciiCase(std::string_view text, std::string_view marker, size_t from = 0);
