#include "engine/page/InertMarkup.h"

#include "engine/page/PictureAddressShape.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

bool IsAttributeNameChar(char c)
{
    return IsAsciiAlphanumeric(c) || c == '-' || c == '_' || c == ':' || c == '.';
}

// Elements that name no picture by themselves and change no tokenizer state, by first letter.
bool IsInertElement(std::string_view name)
{
    static const auto kInert = [] {
        std::array<std::vector<std::string_view>, 26> byLetter;
        for (const std::string_view inert :
             {"a",      "abbr",   "article", "aside", "b",      "big",  "blockquote", "br",
              "center", "cite",   "code",    "dd",    "div",    "dl",   "dt",         "em",
              "figcaption", "figure", "font", "footer", "h1",   "h2",   "h3",         "h4",
              "h5",     "h6",     "header",  "hr",    "i",      "label", "li",        "main",
              "nav",    "ol",     "p",       "section", "small", "span", "strong",    "sub",
              "sup",    "table",  "tbody",   "td",    "tfoot",  "th",   "thead",      "tr",
              "tt",     "u",      "ul"})
            byLetter[static_cast<size_t>(inert[0] - 'a')].push_back(inert);
        return byLetter;
    }();
    char lowered[16];
    if (name.empty() || name.size() > sizeof lowered)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        lowered[i] = LowerAscii(name[i]);
    if (lowered[0] < 'a' || lowered[0] > 'z')
        return false;
    const std::string_view folded(lowered, name.size());
    const auto& candidates = kInert[static_cast<size_t>(lowered[0] - 'a')];
    return std::find(candidates.begin(), candidates.end(), folded) != candidates.end();
}

// After an attribute's name: moves past the blanks, the "=" and the blanks after it; false
// (past the blanks only) when no "=" follows.
bool PassEquals(std::string_view page, size_t& at)
{
    while (at < page.size() && IsAsciiWhitespace(page[at]))
        ++at;
    if (at >= page.size() || page[at] != '=')
        return false;
    ++at;
    while (at < page.size() && IsAsciiWhitespace(page[at]))
        ++at;
    return true;
}

// An attribute that may name a picture on any element.
bool IsPictureAttribute(std::string_view name)
{
    return EqualIgnoringAsciiCase(name, "background") || EqualIgnoringAsciiCase(name, "style")
           || StartsWithIgnoringAsciiCase(name, "data-");
}

// Where the tag that opens at `open` ends, when it is a whole tag of an inert element with
// no background, style or data- attribute, its quoted values free of < and >, and no "--"
// in it (so it cannot end a comment); npos otherwise.
size_t InertTagEnd(std::string_view page, size_t open)
{
    size_t at = open + 1;
    if (at < page.size() && page[at] == '/')
        ++at;
    const size_t nameStart = at;
    while (at < page.size() && IsAsciiAlphanumeric(page[at]))
        ++at;
    if (at == nameStart || !IsInertElement(page.substr(nameStart, at - nameStart)))
        return std::string_view::npos;
    while (at < page.size()) {
        const size_t blanksStart = at;
        while (at < page.size() && IsAsciiWhitespace(page[at]))
            ++at;
        if (at >= page.size())
            break;
        size_t end = std::string_view::npos;
        if (page[at] == '>')
            end = at + 1;
        else if (page[at] == '/' && at + 1 < page.size() && page[at + 1] == '>')
            end = at + 2;
        if (end != std::string_view::npos) {
            const bool dashes = page.substr(open, end - open).find("--") != std::string_view::npos;
            return dashes ? std::string_view::npos : end;
        }
        if (at == blanksStart)
            return std::string_view::npos;
        const size_t attributeStart = at;
        while (at < page.size() && IsAttributeNameChar(page[at]))
            ++at;
        const std::string_view attribute = page.substr(attributeStart, at - attributeStart);
        if (attribute.empty() || IsPictureAttribute(attribute))
            return std::string_view::npos;
        if (!PassEquals(page, at))
            continue;
        if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
            const size_t close = page.find(page[at], at + 1);
            if (close == std::string_view::npos)
                return std::string_view::npos;
            const std::string_view value = page.substr(at + 1, close - at - 1);
            if (value.find_first_of("<>") != std::string_view::npos)
                return std::string_view::npos;
            at = close + 1;
        } else {
            const size_t valueStart = at;
            while (at < page.size() && !IsAsciiWhitespace(page[at])
                   && std::string_view("\"'<>=`").find(page[at]) == std::string_view::npos)
                ++at;
            if (at == valueStart)
                return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// A value of a link that may name a picture once its character references are read: one
// ending in a picture extension, or with a "&" before its query.
bool MayNamePicture(std::string_view value)
{
    value = TrimmedView(value);
    return HasPictureExtension(value)
           || value.find('&') < value.find_first_of("?#");
}

// Where the next "</a", "<img" or "<picture" stands from a position on; the page is walked
// forwards, so each marker's text is searched once, however many links there are.
class TLinkLookahead {
public:
    explicit TLinkLookahead(std::string_view page) : page_(page) {}

    // A picture tag opens after `from` before the link's "</a" (or the page's end).
    bool WrapsPicture(size_t from)
    {
        const size_t close = close_.Next(page_, from);
        return std::min(image_.Next(page_, from), picture_.Next(page_, from)) < close;
    }

private:
    // One marker's next place, kept while the walk has not passed it.
    struct TMarker {
        std::string_view text;
        size_t from = 0;
        size_t at = 0;
        bool known = false;

        size_t Next(std::string_view page, size_t start)
        {
            if (!known || start < from || start > at) {
                from = start;
                at = Find(page, start);
                known = true;
            }
            return at;
        }

        // Every marker opens with "<": memchr finds the candidates.
        size_t Find(std::string_view page, size_t start) const
        {
            while (start < page.size()) {
                const auto* open = static_cast<const char*>(
                    std::memchr(page.data() + start, '<', page.size() - start));
                if (!open)
                    break;
                const size_t position = static_cast<size_t>(open - page.data());
                if (EqualIgnoringAsciiCase(page.substr(position, text.size()), text))
                    return position;
                start = position + 1;
            }
            return std::string_view::npos;
        }
    };

    std::string_view page_;
    TMarker close_{"</a"};
    TMarker image_{"<img"};
    TMarker picture_{"<picture"};
};

// Whether the tag at `open` is an <a> with a value that may name a picture, one that wraps a
// picture (and may lead to the page behind it), or one whose values cannot be told apart.
bool IsPictureLink(std::string_view page, size_t open, TLinkLookahead& lookahead)
{
    size_t at = open + 1;
    if (at >= page.size() || LowerAscii(page[at]) != 'a' || at + 1 >= page.size()
        || IsAsciiAlphanumeric(page[at + 1]))
        return false;
    ++at;
    while (at < page.size()) {
        while (at < page.size() && (IsAsciiWhitespace(page[at]) || page[at] == '/'))
            ++at;
        if (at >= page.size())
            return false;
        if (page[at] == '>')
            return lookahead.WrapsPicture(at + 1);
        while (at < page.size() && !IsAsciiWhitespace(page[at])
               && std::string_view("=>/").find(page[at]) == std::string_view::npos)
            ++at;
        if (!PassEquals(page, at))
            continue;
        size_t valueStart = at;
        size_t valueEnd = at;
        if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
            const size_t close = page.find(page[at], at + 1);
            if (close == std::string_view::npos)
                return true;
            valueStart = at + 1;
            valueEnd = close;
            at = close + 1;
        } else {
            while (at < page.size() && !IsAsciiWhitespace(page[at]) && page[at] != '>')
                ++at;
            valueEnd = at;
        }
        if (MayNamePicture(page.substr(valueStart, valueEnd - valueStart)))
            return true;
    }
    return true;
}

}  // namespace

std::string WithoutInertMarkup(std::string_view page)
{
    static const auto kKeeps = [] {
        std::array<bool, 256> keeps{};
        for (const unsigned char c : std::string_view("<>\"'=&()*{}"))
            keeps[c] = true;
        return keeps;
    }();
    const auto keeps = [](char c) { return kKeeps[static_cast<unsigned char>(c)]; };
    TLinkLookahead lookahead(page);
    std::string kept;
    kept.reserve(page.size() / 4);
    size_t at = 0;
    while (at < page.size()) {
        const size_t open = page.find('<', at);
        if (open == std::string_view::npos) {
            kept.append(page, at);
            break;
        }
        // The text before the tag, from the last ">" on (which may close a dropped tag).
        const size_t from = at > 0 ? at - 1 : 0;
        size_t textStart = open;
        if (const auto* close = static_cast<const char*>(memrchr(page.data() + from, '>',
                                                                 open - from)))
            textStart = static_cast<size_t>(close - page.data()) + 1;
        const bool plain = std::none_of(page.begin() + textStart, page.begin() + open, keeps);
        kept.append(page, at, (plain ? std::max(textStart, at) : open) - at);
        // Where a link to a picture ends, and so which thumbnail it wraps, may depend on any
        // tag around it: such a page is parsed whole.
        if (IsPictureLink(page, open, lookahead))
            return std::string(page);
        const size_t tagEnd = InertTagEnd(page, open);
        if (tagEnd != std::string_view::npos) {
            at = tagEnd;
            continue;
        }
        kept += '<';
        at = open + 1;
    }
    return kept;
}
