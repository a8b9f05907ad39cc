/*
 * Decides whether an attribute value has the shape of a page address and pulls addresses out of
 * data attributes, including values written as JSON. IsAddressValue judges a single string by its
 * shape, and JsonStrings lifts every quoted string out of a JSON-looking value without reading its
 * structure. DataAttributeAddresses combines the two, keeping picture-shaped addresses, or for
 * lazy attributes rooted ones without an extension.
 */
#include "engine/page/AttributeAddress.h"

#include "engine/page/PictureAddressShape.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>

namespace {

// Bytes a file name is made of in a bare relative reference; "*", ":" and the like are not.
bool IsNameByte(char c)
{
    // Bytes beyond ASCII count, so UTF-8 file names pass.
    return IsAsciiAlphanumeric(c) || !IsAsciiByte(c)
           || std::string_view("._~%+-,!()@=").find(c) != std::string_view::npos;
}

// Reads the JSON string that opens at `at`; returns the position after its closing quote.
size_t ReadJsonString(std::string_view json, size_t at, std::string& text)
{
    for (++at; at < json.size() && json[at] != '"'; ++at) {
        // A backslash that is the last byte is copied as it stands.
        if (json[at] != '\\' || at + 1 >= json.size()) {
            text += json[at];
            continue;
        }
        const char escaped = json[++at];
        unsigned code = 0;
        if (escaped == 'u' && at + 4 < json.size()) {
            const std::string hex(json.substr(at + 1, 4));
            const auto isHex = [](char c) { return HexDigitValue(c) >= 0; };
            if (std::all_of(hex.begin(), hex.end(), isHex)) {
                code = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
                AppendUtf8(text, code);
                at += 4;
                continue;
            }
        }
        const std::string_view from = "bfnrt";
        const std::string_view to = "\b\f\n\r\t";
        const size_t simple = from.find(escaped);
        text += simple == std::string_view::npos ? escaped : to[simple];
    }
    // An unterminated string ends at the input's end, so the position returned is past it and
    // JsonStrings stops.
    return at + 1;
}

}  // namespace

bool IsAddressValue(std::string_view value)
{
    value = TrimmedView(value);
    // Empty values, fragments and values holding blanks, quotes, angle brackets, braces,
    // backslashes or backticks are never addresses.
    if (value.empty() || value.front() == '#'
        || value.find_first_of(" \t\n\f\r\"'<>{}\\`") != std::string_view::npos)
        return false;
    if (IsWebOrProtocolRelative(value) || value.front() == '/' || value.front() == '?')
        return true;
    const std::string_view path = value.substr(0, value.find_first_of("?#"));
    const size_t colon = path.find(':');
    // A colon before any slash marks another scheme ("mailto:x", "data:..."), while "a/b:c"
    // passes.
    if (colon != std::string_view::npos && path.find('/') > colon)
        return false;  // another scheme, or no address at all
    if (path.find('/') != std::string_view::npos)
        return true;
    // A bare name needs a dot that is not its first byte and only name bytes: "photo.jpg" passes;
    // ".hidden", "photo" and "a*b.jpg" do not.
    return path.find('.') != std::string_view::npos && path.front() != '.'
           && std::all_of(path.begin(), path.end(), IsNameByte);
}

std::vector<std::string> JsonStrings(std::string_view value)
{
    value = TrimmedView(value);
    std::vector<std::string> strings;
    // Only values that open with "{" or "[" are read; keys count as well, so {"src":"a.jpg"} gives
    // "src" and "a.jpg".
    if (value.empty() || (value.front() != '{' && value.front() != '['))
        return strings;
    for (size_t at = 0; at < value.size();) {
        if (value[at] != '"') {
            ++at;
            continue;
        }
        std::string text;
        at = ReadJsonString(value, at, text);
        strings.push_back(std::move(text));
    }
    return strings;
}

bool IsIdAttributeName(std::string_view name)
{
    static const std::string_view kNamingEnds[] = {"id", "key", "name", "title", "alt",
                                                   "caption", "type", "hash", "uuid"};
    const std::string lowered = LowerAscii(std::string(name));
    return std::any_of(std::begin(kNamingEnds), std::end(kNamingEnds), [&](std::string_view e) {
        // The name must end in a listed word preceded by "-" or "_": "data-id" and "img_key"
        // match; "id" alone and "data-valid" do not.
        return lowered.size() > e.size() && lowered.compare(lowered.size() - e.size(),
                                                            e.size(), e) == 0
               && (lowered[lowered.size() - e.size() - 1] == '-'
                   || lowered[lowered.size() - e.size() - 1] == '_');
    });
}

std::vector<std::string> DataAttributeAddresses(std::string_view value, bool lazyAttribute)
{
    value = TrimmedView(value);
    std::vector<std::string> addresses;
    const std::vector<std::string> strings = JsonStrings(value);
    // A value that looks like JSON takes this branch even when it holds no strings, so "[]" gives
    // nothing instead of being read as a plain value.
    if (!strings.empty() || (!value.empty() && (value.front() == '{' || value.front() == '['))) {
        for (const std::string& text : strings) {
            const std::string_view candidate = TrimmedView(text);
            const bool rooted = IsWebOrProtocolRelative(candidate)
                                || (!candidate.empty() && candidate.front() == '/');
            // A string is kept when it has a picture extension, or when the attribute is lazy and
            // the string is rooted with no extension.
            if (IsAddressValue(candidate)
                && (HasPictureExtension(candidate)
                    || (lazyAttribute && rooted && HasNoExtension(candidate))))
                addresses.emplace_back(candidate);
        }
        return addresses;
    }
    // A plain value from a lazy attribute needs only an address's shape; from any other attribute
    // it also needs a picture extension.
    if (IsAddressValue(value) && (lazyAttribute || HasPictureExtension(value)))
        addresses.emplace_back(value);
    return addresses;
}
