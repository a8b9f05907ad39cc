/*
 * Turns pasted share texts, short-link pages and login redirects into PC item page addresses.
 * FirstWebAddress cuts the first http(s) address out of a text, and PcItemAddress rewrites the
 * mobile item pages listed in kMobilePages as the PC page on a host taken from the settings, keyed
 * by the numeric id. IsKnownItemAddress compares host and path exactly against the PC and mobile
 * tables. ItemAddressInShortLinkPage and ItemAfterLogin each look for a known item address and
 * pass it through PcItemAddress.
 */
#include "engine/item/SharedAddress.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cstring>

namespace {

// Compared exactly with the host ReadUrlParts gives, in IsShortItemLink.
const char* const kShortLinkHosts[] = {"m.tb.cn"};
// Longer than any item address a short link's page names.
constexpr size_t kMostAddressBytes = 4096;

// Every PC item page has this path on its host.
const char* const kPcPagePath = "/item.htm";

// Mobile item pages and the host of the PC page of the same number.
const struct {
    const char* host;
    const char* path;
    // Which settings field holds the PC host for this mobile page, read through settings.*pcHost
    // in PcItemAddress.
    std::string TSettings::*pcHost;
} kMobilePages[] = {
    {"h5.m.taobao.com", "/awp/core/detail.htm", &TSettings::ItemHost},
    {"detail.m.tmall.com", "/item.htm", &TSettings::MallHost},
};

// Both PC hosts serve items under kPcPagePath, as IsKnownItemAddress checks.
std::string TSettings::* const kPcHosts[] = {&TSettings::ItemHost, &TSettings::MallHost};

bool EndsAddress(unsigned char c)
{
    // A shared text quotes its address or runs on in a path with a backslash.
    return IsUnsafeInAddress(c) || c == '\'' || c == '\\';
}

// Empty when the address cannot be split, so it then matches no table host.
std::string HostOf(const std::string& url)
{
    TUrlParts parts;
    return ReadUrlParts(url, parts) ? parts.host : std::string();
}

// The path as written: from the first "/" after "scheme://host" up to "?" or "#".
std::string PathOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    const size_t start = url.find_first_of("/?#", scheme + 3);
    if (start == std::string::npos || url[start] != '/')
        return "/";
    return url.substr(start, url.find_first_of("?#", start) - start);
}

std::string NumberIn(const std::string& url)
{
    // A non-numeric id yields empty, and PcItemAddress then leaves the address unchanged.
    const std::string value = QueryParameter(url, "id");
    return IsAsciiDigits(value) ? value : std::string();
}

}  // namespace

std::string FirstWebAddress(const std::string& text)
{
    const size_t start = FindWebScheme(text);
    if (start == std::string::npos || text.find("//", start) + 2 == text.size())
        return {};
    size_t end = start;
    while (end < text.size() && !EndsAddress(static_cast<unsigned char>(text[end])))
        ++end;
    std::string address = text.substr(start, end - start);
    // A sentence's closing mark is no part of the address before it.
    while (!address.empty() && std::strchr(".,;:!?)", address.back()) != nullptr &&
           !(address.back() == ')' && Contains(address, "(")))
        address.pop_back();
    const std::string scheme = LowerAscii(address.substr(0, address.find("://") + 3));
    return address.size() > scheme.size() ? scheme + address.substr(scheme.size())
                                          : std::string();
}

std::string PcItemAddress(const std::string& url, const TSettings& settings)
{
    const std::string host = HostOf(url);
    const std::string path = PathOf(url);
    for (const auto& page : kMobilePages) {
        if (host != page.host || path != page.path)
            continue;
        const std::string number = NumberIn(url);
        return number.empty()
                   ? url
                   : "https://" + settings.*page.pcHost + kPcPagePath + "?id=" + number;
    }
    return url;
}

std::string SharedAddress(const std::string& text, const TSettings& settings)
{
    const std::string address = FirstWebAddress(text);
    return address.empty() ? text : PcItemAddress(address, settings);
}

bool IsShortItemLink(const std::string& url)
{
    const std::string host = HostOf(url);
    return std::any_of(std::begin(kShortLinkHosts), std::end(kShortLinkHosts),
                       [&](const char* shortHost) { return host == shortHost; });
}

bool IsKnownItemAddress(const std::string& url, const TSettings& settings)
{
    const std::string host = HostOf(url);
    const std::string path = PathOf(url);
    const auto same = [&](const std::string& pageHost, const char* pagePath) {
        return host == pageHost && path == pagePath;
    };
    return std::any_of(std::begin(kPcHosts), std::end(kPcHosts),
                       [&](const auto& pcHost) { return same(settings.*pcHost, kPcPagePath); }) ||
           std::any_of(std::begin(kMobilePages), std::end(kMobilePages),
                       [&](const auto& page) { return same(page.host, page.path); });
}

std::string ItemAddressInShortLinkPage(const std::string& page, const TSettings& settings)
{
    // HTML-escaped ampersands and JSON-escaped slashes are undone first, so addresses inside
    // script strings compare as plain text.
    const std::string text = ReplaceAll(ReplaceAll(page, "&amp;", "&"), "\\/", "/");
    // The script's redirect is tried in both quote styles before any other address on the page.
    for (const char* quote : {"'", "\""}) {
        const std::string sent =
            Trimmed(ExtractBetween(text, std::string("var url = ") + quote, quote));
        if (IsKnownItemAddress(sent, settings))
            return PcItemAddress(sent, settings);
    }
    const std::string lower = LowerAscii(text);
    // Every "http" is found without regard to case; LowerAscii keeps the byte length, so positions
    // in lower index text as well. Each candidate is read from at most kMostAddressBytes bytes.
    for (size_t at = lower.find("http"); at != std::string::npos;
         at = lower.find("http", at + 4)) {
        const std::string address = FirstWebAddress(text.substr(at, kMostAddressBytes));
        if (IsKnownItemAddress(address, settings))
            return PcItemAddress(address, settings);
    }
    return {};
}

std::string ItemAfterLogin(const std::string& loginUrl, const TSettings& settings)
{
    // The redirect target arrives percent-encoded inside the query, so it is decoded before being
    // tested.
    const std::string back = PercentDecoded(QueryParameter(loginUrl, "redirectURL"));
    return IsKnownItemAddress(back, settings) ? PcItemAddress(back, settings) : std::string();
}

std::string ItemNumberOf(const std::string& url)
{
    return NumberIn(url);
}
