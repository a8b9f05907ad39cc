#include "platform/AsciiText.h"

std::string LowerAscii(std::string text)
{
    // Branch-free so that a page of megabytes is folded many bytes at a time.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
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

std::string_view TrimmedView(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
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
    if (marker.size() > text.size())
        return std::string_view::npos;
    for (size_t at = from; at + marker.size() <= text.size(); ++at)
        if (EqualIgnoringAsciiCase(text.substr(at, marker.size()), marker))
            return at;
    return std::string_view::npos;
}
