#include "engine/item/ItemText.h"

#include "engine/page/FullSizeRules.h"
#include "engine/page/MarkupScan.h"
#include "engine/page/PageCharset.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kMaxHiddenTitleBytes = 60;
const std::string kHiddenTitle = "<input type=\"hidden\" name=\"title\" value=\"";

std::string RemoveQuotes(const std::string& text)
{
    return Trimmed(ReplaceAll(Trimmed(ReplaceAll(text, "\"", "")), "'", ""));
}

std::string HiddenTitle(const std::string& page)
{
    std::string title = ExtractBetween(page, kHiddenTitle, "\" />");
    // A field closed by ">" or "/>" ends at its own quote, not at a later field's " /> or none.
    if (title.empty() || title.find_first_of("\"<>") != std::string::npos)
        title = ExtractBetween(page, kHiddenTitle, "\"");
    return title.size() > kMaxHiddenTitleBytes ? std::string() : title;
}

std::string HeadingTitle(const std::string& page)
{
    std::string division = ExtractBetween(page, "<div class=\"detail-hd\">", "</div>");
    if (IsBlank(division))
        division = ExtractBetween(page, "<div class=\"tb-detail-hd\">", "</div>");
    return Trimmed(ExtractBetween(division, "<h3>", "</h3>"));
}

// Marketplace pages from 2016 on: <h3 class="tb-main-title" data-title="...">; the mall's:
// <div class="tb-detail-hd"><h1 ...>title</h1>.
std::string NewerHeadingTitle(const std::string& page)
{
    const size_t mainTitle = LowerAscii(page).find("class=\"tb-main-title\"");
    if (mainTitle != std::string::npos) {
        const size_t opening = page.rfind('<', mainTitle);
        const size_t tagStart = opening == std::string::npos ? 0 : opening;
        const std::string tag = page.substr(tagStart, page.find('>', mainTitle) - tagStart);
        const std::string title = Trimmed(AttributeValue(tag, "data-title"));
        if (!title.empty())
            return title;
    }
    for (const char* division : {"<div class=\"tb-detail-hd\"", "<div class=\"detail-hd\""}) {
        const std::string title = TextOf(ElementContent(ElementContent(page, division), "<h1"));
        if (!title.empty())
            return title;
    }
    return std::string();
}

// The page's <title>, without the suffix the marketplace or the mall puts behind every title.
std::string DocumentTitle(const std::string& page, const std::string& charset)
{
    std::string title = Trimmed(ExtractBetween(page, "<title>", "</title>"));
    for (const char* suffix : {"-淘宝网", "-tmall.com天猫"}) {
        for (const std::string& form : LiteralInPage(suffix, charset)) {
            if (title.size() > form.size() &&
                title.compare(title.size() - form.size(), form.size(), form) == 0)
                return Trimmed(title.substr(0, title.size() - form.size()));
        }
    }
    return title;
}

std::string SpecifiedDescAddress(const std::string& page, const std::string& prefix,
                                 const std::string& shortPrefix)
{
    // A source names an address only when the text it cuts out could be one.
    const auto named = [](const std::string& address) {
        return !IsBlank(address) && IsBareValue(address);
    };
    const std::string afterPrefix = ExtractBetween(page, prefix, "'");
    if (named(afterPrefix))
        return prefix + afterPrefix;
    const std::string apiItemDesc = ExtractBetween(page, "\"apiItemDesc\":\"", "\"");
    if (named(apiItemDesc))
        return apiItemDesc;
    const std::string afterShort = Trimmed(ExtractBetween(page, shortPrefix, "'"));
    if (named(afterShort))
        return shortPrefix + afterShort;
    const std::string source = ReplaceAll(Trimmed(ExtractBetween(page, "s.src =", "';")), "'", "");
    return named(source) ? source : std::string();
}

// A reference written as the marketplace writes it: an absolute "http://" address.
std::string AbsoluteReferenceAddress(const std::string& reference)
{
    for (const char* end : {"\"", "'", " "})
        if (Contains(reference, end))
            return kHttpPrefix + ExtractBetween(reference, kHttpPrefix, end);
    return reference;
}

// Any other reference: its value as a page collector takes it, resolved as a browser would.
std::string OtherReferenceAddress(const std::string& reference, const std::string& descUrl)
{
    std::string value = RemoveQuotes(reference);
    const size_t space = value.find(' ');
    if (space != std::string::npos)
        value = Trimmed(value.substr(0, space));
    return value.empty() ? value : ResolveUrl(descUrl, value);
}

// The picture a lazily loaded picture tag shows once loaded, in place of its placeholder.
std::string LazyPicture(const std::string& tag)
{
    for (const char* name :
         {"data-ks-lazyload", "data-lazyload", "data-original", "data-lazy-src", "data-src"}) {
        const std::string value = Trimmed(AttributeValue(tag, name));
        if (!value.empty())
            return value;
    }
    return std::string();
}

// A thumbnail's picture: data-src holds it where src holds a placeholder.
std::string ThumbnailPicture(const std::string& tag)
{
    const std::string lazy = Trimmed(AttributeValue(tag, "data-src"));
    return lazy.empty() ? Trimmed(AttributeValue(tag, "src")) : lazy;
}

// The <img> tags of every element that opens with marker.
std::vector<std::string> PictureTagsIn(const std::string& page, const std::string& marker)
{
    std::vector<std::string> tags;
    const std::string lower = LowerAscii(page);
    const std::string lowerMarker = LowerAscii(marker);
    for (size_t at = lower.find(lowerMarker); at != std::string::npos;) {
        const std::string content = ElementContent(page, marker, at);
        for (std::string& tag : TagsNamed(content, "img"))
            tags.push_back(std::move(tag));
        // Markers inside this element belong to it already.
        const size_t openEnd = page.find('>', at);
        at = openEnd == std::string::npos
                 ? openEnd
                 : lower.find(lowerMarker, openEnd + 1 + content.size());
    }
    return tags;
}

}  // namespace

std::string ItemTitleOf(const std::string& page, const std::string& charset)
{
    const std::string hidden = HiddenTitle(page);
    if (!IsBlank(hidden))
        return hidden;
    for (const std::string& title : {HeadingTitle(page), NewerHeadingTitle(page)})
        if (!title.empty())
            return title;
    return DocumentTitle(page, charset);
}

std::string ItemIdOf(const std::string& page, const std::string& pageUrl)
{
    std::string id =
        ExtractBetween(page, "<input type=\"hidden\" name=\"item_id\" value=\"", "\" />");
    if (IsBlank(id))
        id = ExtractBetween(page, "item_id=", "&");
    if (IsAsciiDigits(Trimmed(id)))
        return id;
    // Later pages hold a script blob behind "item_id=": the number stands in the address...
    const std::string fromAddress = QueryParameter(pageUrl, "id");
    if (IsAsciiDigits(fromAddress))
        return fromAddress;
    // ...and in the page's data as itemId: "1", "itemId":1 or itemId=1.
    for (const std::string& number :
         {ScriptNumber(page, "itemId", true), ScriptNumber(page, "item_id", false)})
        if (!number.empty())
            return number;
    return id;
}

std::string DescAddressOf(const std::string& page, const std::string& prefix,
                          const std::string& shortPrefix, const std::string& pageUrl)
{
    std::string address = SpecifiedDescAddress(page, prefix, shortPrefix);
    const bool secure = LowerAscii(pageUrl.substr(0, 6)) == "https:";
    // Later pages name it in their setup data, protocol-relative, once per scheme.
    const char* first = secure ? "httpsDescUrl" : "descUrl";
    const char* second = secure ? "descUrl" : "httpsDescUrl";
    for (const char* key : {first, second, "apiItemDesc"}) {
        if (!address.empty())
            break;
        address = ScriptAddress(page, key);
    }
    return address.empty() ? address : ResolveUrl(pageUrl, address);
}

std::string MainPictureAddress(const std::string& match)
{
    std::string address = ExtractBetween(match, "<img src=\"", "\"");
    const size_t jpg = Pos(".jpg", address);
    if (jpg > 0)
        address.erase(jpg - 1 + 4);
    return ReplaceAll(address, "_40x40", "_310x310");
}

std::vector<TFullSizeCandidate> MainPictureCandidates(const std::string& match)
{
    const std::string thumbnail = ExtractBetween(match, "<img src=\"", "\"");
    // The picture server's own sizes go, and so does the thumbnail size in the name.
    const std::string original = ReplaceAll(FullSizeKey(thumbnail), "_40x40", "");
    std::vector<TFullSizeCandidate> candidates;
    for (const TFullSizeCandidate& candidate :
         {TFullSizeCandidate{original, "marketplace"},
          TFullSizeCandidate{MainPictureAddress(match), "marketplace-310"},
          TFullSizeCandidate{thumbnail, ""}}) {
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const TFullSizeCandidate& c) {
                                           return c.Url == candidate.Url;
                                       });
        if (!known)
            candidates.push_back(candidate);
    }
    return candidates;
}

std::vector<std::string> ThumbnailListAddresses(const std::string& page,
                                                const std::string& pageUrl)
{
    // The mall's <ul id="J_UlThumb"> of _60x60q90.jpg thumbnails; the marketplace's tb-s50 items.
    std::vector<std::string> tags = TagsNamed(ElementContent(page, "<ul id=\"J_UlThumb\""), "img");
    if (tags.empty())
        tags = PictureTagsIn(page, "<div class=\"tb-pic tb-s50\"");
    std::vector<std::string> addresses;
    for (const std::string& tag : tags) {
        const std::string picture = ThumbnailPicture(tag);
        if (!picture.empty())
            addresses.push_back(LargePictureAddress(ResolveUrl(pageUrl, picture)));
    }
    // Pages that draw their thumbnails by script name the pictures in their setup data.
    if (tags.empty())
        for (const std::string& picture : ScriptAddressList(page, "auctionImages"))
            addresses.push_back(LargePictureAddress(ResolveUrl(pageUrl, picture)));
    return addresses;
}

std::string DescPictureAddress(const std::string& match, const std::string& descUrl)
{
    const bool background = Contains(match, "background=");
    const std::string lazy = background ? std::string() : LazyPicture(match);
    if (!lazy.empty())
        return ResolveUrl(descUrl, lazy);
    const std::string reference = background ? ExtractBetween(match, "background=", ">")
                                             : ExtractBetween(match, "src=", ">");
    // The markers match whatever the case of their letters, so "HTTP://" counts too.
    const bool absolute = FindIgnoringAsciiCase(reference, kHttpPrefix) != std::string::npos;
    const std::string address = absolute ? AbsoluteReferenceAddress(reference)
                                         : OtherReferenceAddress(reference, descUrl);
    if (IsBlank(address))
        return std::string();
    const std::string cleaned = RemoveQuotes(address);
    return EqualIgnoringAsciiCase(cleaned, kHttpPrefix) ? std::string() : cleaned;
}

std::string InlineDescription(const std::string& page)
{
    const std::string description = ElementContent(page, "<div id=\"description\"");
    const std::string lower = LowerAscii(description);
    const bool hasPicture = Contains(lower, "<img") || Contains(lower, "background=");
    return hasPicture ? description : std::string();
}

std::string LargePictureAddress(const std::string& address)
{
    const size_t scheme = address.find("//");
    const size_t path = scheme == std::string::npos ? 0 : address.find('/', scheme + 2);
    const std::string lower = LowerAscii(address);
    for (size_t at = lower.find('.', path == std::string::npos ? lower.size() : path);
         at != std::string::npos; at = lower.find('.', at + 1)) {
        for (const std::string_view extension : kItemPictureExtensions) {
            const size_t end = at + extension.size();
            if (lower.compare(at, extension.size(), extension) == 0 &&
                (end == lower.size() || !IsAsciiAlphanumeric(lower[end])))
                return address.substr(0, end);
        }
    }
    return address;
}
