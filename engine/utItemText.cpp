/*
 * Pulls an item's title, number, description address and picture addresses out of page text by
 * fixed markers, trying fallback markers in order when the first gives nothing; the helpers in the
 * anonymous namespace serve the description pictures.
 */
#include "utItemText.h"

#include "utResolveUrl.h"
#include "utTextScan.h"

namespace {

constexpr size_t kMaxHiddenTitleBytes = 60;
const std::string kHttp = "http://";

std::string RemoveQuotes(const std::string& text)
{
    // Double quotes go first, then single quotes, with a trim after each: "'a.jpg' " becomes
    // "a.jpg".
    return Trim(ReplaceAll(Trim(ReplaceAll(text, "\"", "")), "'", ""));
}

std::string HeadingTitle(const std::string& page)
{
    std::string division = ExtractBetween(page, "<div class=\"detail-hd\">", "</div>");
    if (IsBlank(division))
        division = ExtractBetween(page, "<div class=\"tb-detail-hd\">", "</div>");
    return Trim(ExtractBetween(division, "<h3>", "</h3>"));
}

// A reference written as the marketplace writes it: an absolute "http://" address.
std::string AbsoluteReferenceAddress(const std::string& reference)
{
    for (const char* end : {"\"", "'", " "})
        if (Contains(reference, end))
            return kHttp + ExtractBetween(reference, kHttp, end);
    return reference;
}

// Any other reference: its value as a page collector takes it, resolved as a browser would.
std::string OtherReferenceAddress(const std::string& reference, const std::string& descUrl)
{
    std::string value = RemoveQuotes(reference);
    // For example "'img/a.png' width=5" loses its quotes, is cut to "img/a.png" at the space, and
    // is then resolved against descUrl.
    const size_t space = value.find(' ');
    if (space != std::string::npos)
        value = Trim(value.substr(0, space));
    return value.empty() ? value : ResolveUrl(descUrl, value);
}

}  // namespace

std::string ItemTitleOf(const std::string& page)
{
    std::string title =
        ExtractBetween(page, "<input type=\"hidden\" name=\"title\" value=\"", "\" />");
    if (title.size() > kMaxHiddenTitleBytes)
        title.clear();
    return IsBlank(title) ? HeadingTitle(page) : title;
}

std::string ItemIdOf(const std::string& page)
{
    const std::string id =
        ExtractBetween(page, "<input type=\"hidden\" name=\"item_id\" value=\"", "\" />");
    return IsBlank(id) ? ExtractBetween(page, "item_id=", "&") : id;
}

std::string DescAddressOf(const std::string& page, const std::string& prefix,
                          const std::string& shortPrefix)
{
    // ExtractBetween leaves the prefix out, so it is put back in front.
    const std::string afterPrefix = ExtractBetween(page, prefix, "'");
    if (!IsBlank(afterPrefix))
        return prefix + afterPrefix;
    std::string address = ExtractBetween(page, "\"apiItemDesc\":\"", "\"");
    if (IsBlank(address)) {
        const std::string afterShort = Trim(ExtractBetween(page, shortPrefix, "'"));
        if (!afterShort.empty())
            address = shortPrefix + afterShort;
    }
    if (IsBlank(address))
        address = ReplaceAll(Trim(ExtractBetween(page, "s.src =", "';")), "'", "");
    return IsBlank(address) ? std::string() : address;
}

std::string MainPictureAddress(const std::string& match)
{
    std::string address = ExtractBetween(match, "<img src=\"", "\"");
    const size_t jpg = Pos(".jpg", address);
    if (jpg > 0)
        address.erase(jpg - 1 + 4);
    return ReplaceAll(address, "_40x40", "_310x310");
}

std::string DescPictureAddress(const std::string& match, const std::string& descUrl)
{
    // A background attribute anywhere in the match wins over src.
    const std::string reference = Contains(match, "background=")
                                      ? ExtractBetween(match, "background=", ">")
                                      : ExtractBetween(match, "src=", ">");
    // The markers match whatever the case of their letters, so "HTTP://" counts too.
    const bool absolute = Pos(kHttp, LowerCase(reference)) > 0;
    const std::string address = absolute ? AbsoluteReferenceAddress(reference)
                                         : OtherReferenceAddress(reference, descUrl);
    if (IsBlank(address))
        return std::string();
    const std::string cleaned = RemoveQuotes(address);
    // A reference that was only the scheme names no picture.
    return LowerCase(cleaned) == kHttp ? std::string() : cleaned;
}
