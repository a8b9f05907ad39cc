#include "engine/page/ResolveUrl.h"

#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// What a browser makes of an address written in a page before it parses it: blanks at
// the ends and tabs and line breaks anywhere dropped, backslashes of the path read as "/",
// the bytes no request line may carry percent-encoded.
std::string CleanedReference(const std::string& text)
{
    if (std::none_of(text.begin(), text.end(), [](char c) {
            return IsUnsafeInAddress(static_cast<unsigned char>(c)) || c == '\\';
        }))
        return text;
    const std::string_view trimmed = TrimmedView(text);
    std::string cleaned;
    cleaned.reserve(trimmed.size());
    bool inPath = true;
    for (const char byte : trimmed) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '?' || c == '#')
            inPath = false;
        if (c == '\\' && inPath) {
            cleaned += '/';
        } else if (IsUnsafeInAddress(c)) {
            AppendPercentEscaped(cleaned, c);
        } else {
            cleaned += static_cast<char>(c);
        }
    }
    return cleaned;
}

}  // namespace

std::string CleanedAddress(const std::string& address)
{
    return CleanedReference(address);
}

namespace {

struct TUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl's resolution of reference against base; false when either is refused.
bool CurlResolve(const std::string& base, const std::string& reference, bool keepFragment,
                 std::string& resolved)
{
    const std::unique_ptr<CURLU, TUrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return false;
    if (!keepFragment)
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return false;
    resolved = text;
    curl_free(text);
    return true;
}

}  // namespace


std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    const std::string cleanBase = CleanedReference(base);
    const std::string cleanReference = CleanedReference(reference);
    const std::string scheme = WrittenScheme(cleanReference);
    if ((!scheme.empty() && !IsWebScheme(scheme)) || !IsWebScheme(WrittenScheme(cleanBase)))
        return reference;
    // libcurl drops the base's last segment and query for a bare "#f"; RFC 3986 keeps both.
    if (!cleanReference.empty() && cleanReference[0] == '#') {
        std::string resolved;
        if (!CurlResolve(cleanBase, cleanBase, false, resolved))
            return reference;
        return resolved + cleanReference;
    }
    std::string resolved;
    return CurlResolve(cleanBase, cleanReference, true, resolved) ? resolved : reference;
}

bool ResolveHttpUrl(const std::string& base, const std::string& reference,
                    std::string& address)
{
    return TUrlResolver(base).Resolve(reference, address);
}

TUrlResolver::TUrlResolver(const std::string& base)
{
    const std::string cleanBase = CleanedReference(base);
    std::string normalized;
    if (!IsWebScheme(WrittenScheme(cleanBase))
        || !CurlResolve(cleanBase, cleanBase, false, normalized))
        return;
    const size_t pathStart = normalized.find('/', normalized.find("//") + 2);
    if (pathStart == std::string::npos)
        return;
    base_ = normalized;
    origin_ = normalized.substr(0, pathStart);
    const std::string path = normalized.substr(pathStart, normalized.find('?') - pathStart);
    directory_ = path.substr(0, path.rfind('/') + 1);
}

bool TUrlResolver::Resolve(const std::string& reference, std::string& address) const
{
    if (base_.empty())
        return false;
    std::string cleanReference = CleanedReference(reference);
    cleanReference.erase(std::min(cleanReference.find('#'), cleanReference.size()));
    const std::string scheme = WrittenScheme(cleanReference);
    if (cleanReference.empty() || (!scheme.empty() && !IsWebScheme(scheme)))
        return false;
    return JoinPlain(cleanReference, address)
           || CurlResolve(base_, cleanReference, false, address);
}

namespace {

bool IsPlainByte(char c)
{
    return IsAsciiAlphanumeric(c) || std::strchr("-._~!$&'()*+,;=@/", c) != nullptr;
}

// A path of plain bytes without "." or ".." segments, then maybe a query of plain bytes.
bool IsPlainPathAndQuery(std::string_view text)
{
    const size_t query = text.find('?');
    const size_t pathEnd = std::min(query, text.size());
    if (query + 1 == text.size())
        return false;
    size_t segmentStart = 0;
    for (size_t i = 0; i <= pathEnd; ++i) {
        if (i == pathEnd || text[i] == '/') {
            const std::string_view segment = text.substr(segmentStart, i - segmentStart);
            if (segment == "." || segment == "..")
                return false;
            segmentStart = i + 1;
        } else if (!IsPlainByte(text[i])) {
            return false;
        }
    }
    for (size_t i = pathEnd + 1; i < text.size(); ++i)
        if (!IsPlainByte(text[i]) && text[i] != '?' && text[i] != ':')
            return false;
    return true;
}

// "host/..." or "host:port/..." with a host in small letters, digits, dots and dashes.
bool IsPlainAuthorityAndPath(std::string_view text)
{
    const size_t slash = text.find('/');
    if (slash == 0 || slash == std::string_view::npos)
        return false;
    const std::string_view authority = text.substr(0, slash);
    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    const auto hostByte = [](char c) {
        return IsAsciiLower(c) || IsAsciiDigit(c) || c == '.' || c == '-';
    };
    if (host.empty() || !std::all_of(host.begin(), host.end(), hostByte) || host[0] == '.'
        || host[0] == '-')
        return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (!IsAsciiDigits(port) || port.size() > 5 || port[0] == '0')
            return false;
    }
    return IsPlainPathAndQuery(text.substr(slash));
}

}  // namespace

// The join of RFC 3986 for the references of everyday pages, done here because libxml2's
// parse and libcurl's join of each would cost ten times the page's own scan: a path of plain
// bytes from the root, from the base's folder (after leading "./" and "../"), from another
// host ("//host/..."), or a whole http address in small letters; nothing else. Checked
// against libcurl's join for every reference of up to three everyday pieces on several bases
// (ResolveUrlTest.DirectJoinAgreesWithLibcurl): a case it takes must join as libcurl would.
bool TUrlResolver::JoinPlain(const std::string& reference, std::string& address) const
{
    std::string_view rest = reference;
    // Small letters only; any other spelling goes to libcurl's join.
    if (StartsWith(rest, kHttpPrefix) || StartsWith(rest, "https://")) {
        if (!IsPlainAuthorityAndPath(rest.substr(rest.find("//") + 2)))
            return false;
        address = reference;
        return true;
    }
    if (rest.compare(0, 2, "//") == 0) {
        if (!IsPlainAuthorityAndPath(rest.substr(2)))
            return false;
        address = origin_.substr(0, origin_.find("//")) + reference;
        return true;
    }
    std::string_view directory = directory_;
    if (rest.empty() || rest[0] != '/') {
        while (true) {
            if (rest.compare(0, 2, "./") == 0) {
                rest.remove_prefix(2);
            } else if (rest.compare(0, 3, "../") == 0) {
                rest.remove_prefix(3);
                if (directory.size() > 1)
                    directory.remove_suffix(directory.size() - 1
                                            - directory.rfind('/', directory.size() - 2));
            } else {
                break;
            }
        }
        if (rest.empty() || rest[0] == '/' || rest[0] == '?')
            return false;
    } else {
        directory = std::string_view();
    }
    if (!IsPlainPathAndQuery(rest))
        return false;
    address.clear();
    address.reserve(origin_.size() + directory.size() + rest.size());
    address.append(origin_).append(directory).append(rest);
    return true;
}
