#include "engine/page/StyleReferences.h"

#include "engine/page/PictureAddressShape.h"
#include "platform/AsciiText.h"

namespace {

bool IsNameChar(char c)
{
    return IsAsciiAlphanumeric(c) || c == '-' || c == '_' || !IsAsciiByte(c);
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

// Reads the string that opens at `at` into value; returns the position after it. A line
// break inside a string spoils it, as in a browser: value stays empty.
size_t ReadString(std::string_view css, size_t at, std::string& value)
{
    const size_t end = SkipString(css, at);
    const size_t close = css[end - 1] == css[at] && end - at >= 2 ? end - 1 : end;
    if (css[end - 1] != '\n')
        value = std::string(css.substr(at + 1, close - at - 1));
    return end;
}

// Reads the value of the url( that ends at `at`; returns the position after its ")".
size_t ReadUrl(std::string_view css, size_t at, std::string& value)
{
    while (at < css.size() && IsAsciiWhitespace(css[at]))
        ++at;
    if (at < css.size() && (css[at] == '"' || css[at] == '\'')) {
        at = ReadString(css, at, value);
    } else {
        const size_t close = css.find(')', at);
        const size_t end = close == std::string_view::npos ? css.size() : close;
        value = std::string(css.substr(at, end - at));
    }
    while (!value.empty() && IsAsciiWhitespace(value.back()))
        value.pop_back();
    const size_t close = css.find(')', at);
    return close == std::string_view::npos ? css.size() : close + 1;
}

// url(none), url(#clip), url() and the like name no resource.
bool IsResourceValue(const std::string& value)
{
    static const char* const kKeywords[] = {"none", "initial", "inherit", "unset", "revert",
                                            "revert-layer", "auto", "about:blank"};
    const std::string_view trimmed = TrimmedView(value);
    if (trimmed.empty() || trimmed.front() == '#')
        return false;
    for (const char* keyword : kKeywords)
        if (EqualIgnoringAsciiCase(trimmed, keyword))
            return false;
    return true;
}

bool IsPictureLike(const std::string& value)
{
    return IsResourceValue(value) && (HasPictureExtension(value) || HasNoExtension(value));
}

// Properties whose url() is a picture whatever its address looks like ("/x.img?f=png").
bool IsPictureProperty(std::string_view property)
{
    for (const std::string_view vendor : {"-webkit-", "-moz-", "-ms-", "-o-"})
        if (property.substr(0, vendor.size()) == vendor)
            property.remove_prefix(vendor.size());
    for (const std::string_view family : {"background", "list-style", "border-image"})
        if (property.substr(0, family.size()) == family)
            return true;
    return property == "content";
}

// The name of the declaration whose ":" stands at `colon`, small letters; empty when none.
std::string PropertyBefore(std::string_view css, size_t colon)
{
    size_t end = colon;
    while (end > 0 && IsAsciiWhitespace(css[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && IsNameChar(css[start - 1]))
        --start;
    return LowerAscii(std::string(css.substr(start, end - start)));
}

// Where the name of a function that starts at `at` (small letters) and its "(" end, or 0.
size_t AfterFunctionName(std::string_view css, size_t at, std::string_view name)
{
    if ((at > 0 && IsNameChar(css[at - 1])) || !StartsWithIgnoringAsciiCase(css.substr(at), name))
        return 0;
    return at + name.size();
}

}  // namespace

TStyleReferences ScanStyle(std::string_view css)
{
    TStyleReferences found;
    // Inside image-set(): the depth of parentheses, 1 for its own; its strings are pictures.
    int imageSetDepth = 0;
    // The declaration the scan is in; a selector's ":hover" is taken back by its "{".
    std::string property;
    size_t at = 0;
    while (at < css.size()) {
        const char c = css[at];
        size_t after = 0;
        if (c == '"' || c == '\'') {
            std::string value;
            at = ReadString(css, at, value);
            const bool picture = IsPictureProperty(property) ? IsResourceValue(value)
                                                             : IsPictureLike(value);
            if (imageSetDepth == 1 && picture)
                found.pictures.push_back(std::move(value));
        } else if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            at = SkipComment(css, at);
        } else if (c == '@' && StartsWithIgnoringAsciiCase(css.substr(at + 1), "font-face")) {
            at = SkipBlock(css, at);
        } else if (c == '@' && StartsWithIgnoringAsciiCase(css.substr(at + 1), "import")
                   && (at + 7 >= css.size() || !IsNameChar(css[at + 7]))) {
            at += 7;
            while (at < css.size() && IsAsciiWhitespace(css[at]))
                ++at;
            std::string value;
            if (at < css.size() && (css[at] == '"' || css[at] == '\''))
                at = ReadString(css, at, value);
            else if ((after = AfterFunctionName(css, at, "url(")) != 0)
                at = ReadUrl(css, after, value);
            if (!value.empty())
                found.imports.push_back(std::move(value));
        } else if ((after = AfterFunctionName(css, at, "url(")) != 0) {
            std::string value;
            at = ReadUrl(css, after, value);
            const bool picture = IsPictureProperty(property) ? IsResourceValue(value)
                                                             : IsPictureLike(value);
            if (picture)
                found.pictures.push_back(std::move(value));
        } else if ((after = AfterFunctionName(css, at, "image-set(")) != 0
                   || (after = AfterFunctionName(css, at, "-webkit-image-set(")) != 0) {
            imageSetDepth = imageSetDepth > 0 ? imageSetDepth + 1 : 1;
            at = after;
        } else {
            if (c == '{' || c == '}' || c == ';')
                property.clear();
            else if (c == ':' && property.empty())
                property = PropertyBefore(css, at);
            if (imageSetDepth > 0 && c == '(')
                ++imageSetDepth;
            else if (imageSetDepth > 0 && (c == ')' || c == '}' || c == ';'))
                imageSetDepth = c == ')' ? imageSetDepth - 1 : 0;
            ++at;
        }
    }
    return found;
}

std::vector<std::string> StylePictureReferences(std::string_view css)
{
    return ScanStyle(css).pictures;
}
