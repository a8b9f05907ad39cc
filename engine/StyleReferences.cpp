#include "engine/StyleReferences.h"

#include "engine/PictureAddressShape.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// text at `at` begins with word (given in small letters), letter case ignored.
bool StartsWithFolded(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// Position after the string that opens at `at`; a string ends at its quote or a line break.
size_t SkipString(std::string_view css, size_t at)
{
    const char quote = css[at++];
    while (at < css.size() && css[at] != quote && css[at] != '\n') {
        if (css[at] == '\\')
            ++at;
        ++at;
    }
    return at < css.size() ? at + 1 : css.size();
}

size_t SkipComment(std::string_view css, size_t at)
{
    const size_t end = css.find("*/", at + 2);
    return end == std::string_view::npos ? css.size() : end + 2;
}

// Position after the block that the next "{" opens, strings and comments minded.
size_t SkipBlock(std::string_view css, size_t at)
{
    int depth = 0;
    while (at < css.size()) {
        const char c = css[at];
        if (c == '"' || c == '\'') {
            at = SkipString(css, at);
            continue;
        }
        if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            at = SkipComment(css, at);
            continue;
        }
        ++at;
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth <= 0)
            return at;
        else if (c == ';' && depth == 0)
            return at;
    }
    return at;
}

// Reads the value of the url( that ends at `at`; returns the position after its ")".
size_t ReadUrl(std::string_view css, size_t at, std::string& value)
{
    while (at < css.size() && IsBlank(css[at]))
        ++at;
    if (at < css.size() && (css[at] == '"' || css[at] == '\'')) {
        const size_t end = SkipString(css, at);
        const size_t close = css[end - 1] == css[at] && end - at >= 2 ? end - 1 : end;
        // A line break inside a string spoils it, and with it the url(), as in a browser.
        if (css[end - 1] != '\n')
            value = std::string(css.substr(at + 1, close - at - 1));
        at = end;
    } else {
        const size_t close = css.find(')', at);
        const size_t end = close == std::string_view::npos ? css.size() : close;
        value = std::string(css.substr(at, end - at));
    }
    while (!value.empty() && IsBlank(value.back()))
        value.pop_back();
    const size_t close = css.find(')', at);
    return close == std::string_view::npos ? css.size() : close + 1;
}

}  // namespace

std::vector<std::string> StylePictureReferences(std::string_view css)
{
    std::vector<std::string> references;
    size_t at = 0;
    while (at < css.size()) {
        const char c = css[at];
        if (c == '"' || c == '\'') {
            at = SkipString(css, at);
        } else if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            at = SkipComment(css, at);
        } else if (c == '@' && StartsWithFolded(css, at + 1, "font-face")) {
            at = SkipBlock(css, at);
        } else if ((c == 'u' || c == 'U') && StartsWithFolded(css, at, "url(")
                   && (at == 0 || !IsNameChar(css[at - 1]))) {
            std::string value;
            at = ReadUrl(css, at + 4, value);
            if (!value.empty() && (HasPictureExtension(value) || HasNoExtension(value)))
                references.push_back(std::move(value));
        } else {
            ++at;
        }
    }
    return references;
}
