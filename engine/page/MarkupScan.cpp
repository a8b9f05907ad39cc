/*
 * Pulls addresses and other values out of raw markup and inline script with plain byte scans,
 * without a parser. The tag helpers match tag and attribute names caseless, but take values from
 * the original text so their case stays. The script helpers first find a key standing as an object
 * key or an assignment, then read the quoted values or digits after it. They stop at
 * kMaxScriptValueBytes or kMaxScriptListBytes, so a quote left open cannot send a scan over the
 * whole page. Where nothing matches, each function returns an empty result rather than an error.
 */
#include "engine/page/MarkupScan.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr size_t npos = std::string::npos;

// "-" and "$" count as name bytes, so "<img" is not found inside "<img-x" and "url" is not found
// inside "my-url".
bool IsIdentifierByte(char c)
{
    return IsAsciiAlphanumeric(c) || c == '_' || c == '$' || c == '-';
}

size_t SkipSpaces(const std::string& text, size_t at)
{
    while (at < text.size() && IsAsciiWhitespace(text[at]))
        ++at;
    return at;
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// Longest value of script data taken for an address: bounds the work a page without closing
// quotes can cause.
constexpr size_t kMaxScriptValueBytes = 4096;
// Bounds a script array's text, counted from its "[", so a list with a quote left open is read at
// most 64 KiB past it.
constexpr size_t kMaxScriptListBytes = 64 * 1024;

// The next lowerTag ("<div", "</div") in text[from, to) not followed by a longer name.
size_t FindTag(const std::string& text, const std::string& lowerTag, size_t from,
               size_t to = npos)
{
    // A match must lie wholly before to. The byte after it is still read from the whole text, so
    // "<div" ending right at to is rejected when a name byte follows.
    const std::string_view within = std::string_view(text).substr(0, to);
    for (size_t at = FindIgnoringAsciiCase(within, lowerTag, from); at != npos;
         at = FindIgnoringAsciiCase(within, lowerTag, at + 1)) {
        const size_t after = at + lowerTag.size();
        if (after >= text.size() || !IsIdentifierByte(text[after]))
            return at;
    }
    return npos;
}

bool EndsScriptEntry(char c)
{
    return c == ',' || c == ';' || c == '}' || c == '\r' || c == '\n';
}

bool IsAddress(const std::string& value)
{
    // An empty value passes IsBareValue, so for it the address test alone decides.
    if (!IsBareValue(value))
        return false;
    return IsWebOrProtocolRelative(value);
}

// Position right after `key` standing as a key of script data at `at` and its separator
// (":", or "=" too when allowed), blanks skipped; npos when the key stands otherwise there.
size_t AfterKey(const std::string& text, size_t at, const std::string& key, bool equalsToo)
{
    // A key glued to a longer name, such as "url" in "imgurl", does not count. A quote right after
    // the key is passed over, so JSON keys ("url":) count too.
    if (at > 0 && IsIdentifierByte(text[at - 1]))
        return npos;
    size_t p = at + key.size();
    if (p < text.size() && IsQuote(text[p]))
        ++p;
    p = SkipSpaces(text, p);
    if (p >= text.size() || !(text[p] == ':' || (equalsToo && text[p] == '=')))
        return npos;
    return SkipSpaces(text, p + 1);
}

// The byte a backslash escape stands for in a script string.
std::string Unescaped(char c)
{
    // Only \n, \r and \t are translated. Any other escaped byte stands for itself, so \" gives a
    // quote and \/ a slash.
    switch (c) {
    case 'n':
        return "\n";
    case 'r':
        return "\r";
    case 't':
        return "\t";
    default:
        return std::string(1, c);
    }
}

}  // namespace

// Bytes are compared as unsigned, so bytes from 0x80 up (UTF-8) pass. Blanks, control bytes, a
// double quote and angle brackets fail. An empty text passes.
bool IsBareValue(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '<' || c == '>')
            return false;
    return true;
}

std::string AttributeValue(const std::string& tag, const std::string& name)
{
    // Lowering keeps the tag's length, so positions found in the lowered copy also index the
    // original tag.
    const std::string lower = LowerAscii(tag);
    const std::string key = LowerAscii(name);
    for (size_t at = lower.find(key); at != npos; at = lower.find(key, at + 1)) {
        // A name must follow a blank or "/", so "src" inside "data-src" is skipped, and a match at
        // position 0 never counts.
        if (at == 0 || !(IsAsciiWhitespace(lower[at - 1]) || lower[at - 1] == '/'))
            continue;
        size_t p = SkipSpaces(lower, at + key.size());
        if (p >= lower.size() || lower[p] != '=')
            continue;
        p = SkipSpaces(lower, p + 1);
        // A quoted value runs to the same quote, or to the tag's end when it is never closed. An
        // unquoted value stops at a blank or ">". Example: <img SRC = 'A.png'> with name "src"
        // gives A.png.
        if (p < tag.size() && IsQuote(tag[p])) {
            const size_t end = tag.find(tag[p], p + 1);
            return tag.substr(p + 1, end == npos ? npos : end - p - 1);
        }
        size_t end = p;
        while (end < tag.size() && !IsAsciiWhitespace(tag[end]) && tag[end] != '>')
            ++end;
        return tag.substr(p, end - p);
    }
    return std::string();
}

std::string ElementContent(const std::string& text, const std::string& openingMarker)
{
    return ElementContent(text, openingMarker, 0);
}

std::string ElementContent(const std::string& text, const std::string& openingMarker,
                           size_t from)
{
    // The element name is the marker after "<" up to the first blank or ">". A marker such as
    // "<div class=x" therefore finds that exact opening, but nesting is counted over every <div.
    const std::string marker = LowerAscii(openingMarker);
    const size_t start = FindIgnoringAsciiCase(text, marker, from);
    const size_t nameEnd = marker.find_first_of(" \t\r\n>", 1);
    if (start == npos || marker.size() < 2)
        return std::string();
    const std::string name = marker.substr(1, nameEnd == npos ? npos : nameEnd - 1);
    const size_t openEnd = text.find('>', start);
    if (openEnd == npos)
        return std::string();
    const size_t content = openEnd + 1;
    const std::string opening = "<" + name;
    const std::string closing = "</" + name;
    // Each opening of the same name found before the next closing adds a level. Example:
    // "<div><div>x</div>y</div>" from "<div" has two levels at the first "</div", drops to one,
    // and returns "<div>x</div>y".
    int depth = 1;
    size_t at = content;
    size_t close = FindTag(text, closing, at);
    for (;;) {
        // An element that is never closed runs to the end of the text.
        if (close == npos)
            return text.substr(content);
        const size_t open = FindTag(text, opening, at, close);
        if (open != npos) {
            ++depth;
            at = open + opening.size();
        } else if (--depth == 0) {
            return text.substr(content, close - content);
        } else {
            at = close + closing.size();
            close = FindTag(text, closing, at);
        }
    }
}

// Bytes from "<" to the next ">" are dropped. A ">" outside a tag stays as text, and a tag left
// open drops everything after it.
std::string TextOf(const std::string& markup)
{
    std::string text;
    bool inTag = false;
    for (char c : markup) {
        if (c == '<')
            inTag = true;
        else if (c == '>' && inTag)
            inTag = false;
        else if (!inTag)
            text += c;
    }
    return Trimmed(text);
}

// The key needs ":" as its separator. Its entry is read until a , ; } or line end outside quotes,
// or until kMaxScriptValueBytes past the separator. Example: src: "a b", "//h/p.jpg" tests only "a
// b", because the comma ends the entry.
std::string ScriptAddress(const std::string& text, const std::string& key)
{
    // The next key is looked for after the entry just read: a page made of keys costs one pass.
    for (size_t at = text.find(key), next = 0; at != npos; at = text.find(key, next)) {
        next = at + 1;
        size_t p = AfterKey(text, at, key, false);
        if (p == npos)
            continue;
        // The entry's quoted values, up to the byte that ends the entry.
        const size_t limit = std::min(text.size(), p + kMaxScriptValueBytes);
        while (p < limit && !EndsScriptEntry(text[p])) {
            if (!IsQuote(text[p])) {
                ++p;
                continue;
            }
            const auto valueEnd = std::find(text.begin() + static_cast<std::ptrdiff_t>(p + 1),
                                            text.begin() + static_cast<std::ptrdiff_t>(limit),
                                            text[p]);
            const size_t end = static_cast<size_t>(valueEnd - text.begin());
            // When a quote is not closed before the limit, reading of this entry stops and the
            // search moves on to the next key.
            if (end >= limit)
                break;
            const std::string value = text.substr(p + 1, end - p - 1);
            if (IsAddress(value))
                return value;
            p = end + 1;
        }
        next = std::max(next, p);
    }
    return std::string();
}

std::vector<std::string> ScriptAddressList(const std::string& text, const std::string& key)
{
    for (size_t at = text.find(key), next = 0; at != npos; at = text.find(key, next)) {
        next = at + 1;
        size_t p = AfterKey(text, at, key, false);
        if (p == npos || p >= text.size() || text[p] != '[')
            continue;
        std::vector<std::string> addresses;
        const size_t limit = std::min(text.size(), p + kMaxScriptListBytes);
        for (++p; p < limit && text[p] != ']';) {
            if (!IsQuote(text[p])) {
                ++p;
                continue;
            }
            const size_t end = text.find(text[p], p + 1);
            // When an item's quote is not closed before the limit, the list ends with the items
            // kept so far.
            if (end == npos || end >= limit)
                break;
            std::string value = text.substr(p + 1, end - p - 1);
            size_t slash = 0;
            while ((slash = value.find("\\/", slash)) != npos)
                value.erase(slash, 1);
            if (IsAddress(value))
                addresses.push_back(std::move(value));
            p = end + 1;
        }
        if (!addresses.empty())
            return addresses;
        next = std::max(next, p);
    }
    return {};
}

// The digits, after at most one opening quote, count only when no name byte follows them. Example:
// width: 64px is passed over, while width = "640" gives 640 when equalsToo is set.
std::string ScriptNumber(const std::string& text, const std::string& key, bool equalsToo)
{
    for (size_t at = text.find(key); at != npos; at = text.find(key, at + 1)) {
        size_t p = AfterKey(text, at, key, equalsToo);
        if (p == npos)
            continue;
        if (p < text.size() && IsQuote(text[p]))
            ++p;
        size_t end = p;
        while (end < text.size() && IsAsciiDigit(text[end]))
            ++end;
        if (end > p && (end == text.size() || !IsIdentifierByte(text[end])))
            return text.substr(p, end - p);
    }
    return std::string();
}

// Only text that opens, after blanks, with "var ", a name, "=" and a quote is read as a string;
// anything else comes back unchanged. Example: var html = 'a\nb'; gives a, a newline, then b.
std::string ScriptStringDocument(const std::string& text)
{
    const size_t start = SkipSpaces(text, 0);
    if (LowerAscii(text.substr(start, 4)) != "var ")
        return text;
    size_t p = start + 4;
    p = SkipSpaces(text, p);
    while (p < text.size() && IsIdentifierByte(text[p]))
        ++p;
    p = SkipSpaces(text, p);
    if (p >= text.size() || text[p] != '=')
        return text;
    p = SkipSpaces(text, p + 1);
    if (p >= text.size() || !IsQuote(text[p]))
        return text;
    const char quote = text[p];
    std::string value;
    for (++p; p < text.size() && text[p] != quote; ++p) {
        if (text[p] == '\\' && p + 1 < text.size())
            value += Unescaped(text[++p]);
        else
            value += text[p];
    }
    return value;
}

std::vector<std::string> TagsNamed(const std::string& text, const std::string& name)
{
    // Names are matched on a lowered copy, and the tags are cut from the original text so their
    // case stays.
    const std::string lower = LowerAscii(text);
    const std::string opening = "<" + LowerAscii(name);
    std::vector<std::string> tags;
    for (size_t at = lower.find(opening); at != npos; at = lower.find(opening, at + 1)) {
        const size_t after = at + opening.size();
        if (after < lower.size() && IsIdentifierByte(lower[after]))
            continue;
        // A tag left open ends before the next one begins.
        const size_t end = lower.find_first_of("<>", after);
        const bool closed = end != npos && lower[end] == '>';
        tags.push_back(text.substr(at, closed ? end + 1 - at : end - at));
    }
    return tags;
}
