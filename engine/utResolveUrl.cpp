/*
 * Resolves a link found in a page against the page's address. Both sides are first cleaned the way
 * a browser cleans them, and the join itself goes to libcurl's URL API. ResolveUrl returns the
 * reference unchanged when either side is not http or https, or when libcurl refuses it.
 * TUrlResolver cleans and normalizes its base once, keeping the origin and the base's folder. Each
 * Resolve can then join a plain path by concatenation and falls back to libcurl for anything else.
 * An empty base_ marks a base it could not use, and every Resolve then fails. Resolve drops the
 * fragment, while ResolveUrl keeps it.
 */
#include "utResolveUrl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c)
{
    // The bytes a scheme may hold after its first letter.
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Lower-cased scheme of text, empty when it has none.
std::string SchemeOf(const std::string& text)
{
    if (!HasUrlScheme(text))
        return std::string();
    std::string scheme = text.substr(0, text.find(':'));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return scheme;
}

bool IsHttpScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

bool MustEncode(unsigned char c)
{
    // This covers control bytes, space, DEL and every byte from 0x80 up. Such bytes are encoded
    // one at a time, so the UTF-8 "é" (C3 A9) becomes "%C3%A9".
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{'
           || c == '}' || c == '|' || c == '^';
}

// What a browser makes of an address written in a page before it parses it: blanks at
// the ends and tabs and line breaks anywhere dropped, backslashes of the path read as "/",
// the bytes no request line may carry percent-encoded.
std::string CleanedReference(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20)
        --last;
    std::string cleaned;
    cleaned.reserve(last - first);
    // Once a '?' or '#' has been seen, a backslash is kept as it is. "a\b?x\y" becomes "a/b?x\y".
    bool inPath = true;
    for (size_t i = first; i < last; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // This is checked before MustEncode, so tabs and line breaks inside the text vanish
        // instead of becoming %09, %0A or %0D.
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '?' || c == '#')
            inPath = false;
        if (c == '\\' && inPath) {
            cleaned += '/';
        } else if (MustEncode(c)) {
            cleaned += '%';
            // The high nibble, then the low nibble: a space (0x20) becomes "%20".
            cleaned += kHex[c >> 4];
            cleaned += kHex[c & 15];
        } else {
            cleaned += static_cast<char>(c);
        }
    }
    return cleaned;
}

// A deleter that lets unique_ptr call curl_url_cleanup on every return path.
struct TUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl's resolution of reference against base; false when either is refused.
bool CurlResolve(const std::string& base, const std::string& reference, bool keepFragment,
                 std::string& resolved)
{
    const std::unique_ptr<CURLU, TUrlFree> url(curl_url());
    // libcurl first takes base as an absolute address, then resolves the relative reference set
    // over it against that address.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return false;
    // Setting the fragment part to null removes it.
    if (!keepFragment)
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* text = nullptr;
    // curl_url_get allocates the text; it is copied into resolved and then released with
    // curl_free.
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return false;
    resolved = text;
    curl_free(text);
    return true;
}

std::string WithoutFragment(const std::string& url)
{
    // Everything before the first '#', or the whole string when there is none.
    return url.substr(0, url.find('#'));
}

}  // namespace

bool HasUrlScheme(const std::string& text)
{
    // A scheme must start with a letter and reach a ':' through scheme bytes only. "a:" is true,
    // while "1a:", ":x" and "abc" are false.
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':')
            return true;
        if (!IsSchemeChar(text[i]))
            return false;
    }
    return false;
}

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    const std::string cleanBase = CleanedReference(base);
    const std::string cleanReference = CleanedReference(reference);
    const std::string scheme = SchemeOf(cleanReference);
    // A reference such as "mailto:x", or a base that is not http or https, gives back the raw
    // reference. A reference without a scheme goes on to be resolved.
    if ((!scheme.empty() && !IsHttpScheme(scheme)) || !IsHttpScheme(SchemeOf(cleanBase)))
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
    // Each call cleans and normalizes base again; a TUrlResolver kept across calls does that only
    // once.
    return TUrlResolver(base).Resolve(reference, address);
}

TUrlResolver::TUrlResolver(const std::string& base)
{
    const std::string cleanBase = CleanedReference(base);
    std::string normalized;
    if (!IsHttpScheme(SchemeOf(cleanBase))
        || !CurlResolve(cleanBase, cleanBase, false, normalized))
        return;
    const size_t pathStart = normalized.find('/', normalized.find("//") + 2);
    if (pathStart == std::string::npos)
        return;
    base_ = normalized;
    origin_ = normalized.substr(0, pathStart);
    // When there is no '?', find gives npos, so the substring runs to the end.
    const std::string path = normalized.substr(pathStart, normalized.find('?') - pathStart);
    // The path up to and including its last '/'; the base's file name is dropped.
    directory_ = path.substr(0, path.rfind('/') + 1);
}

bool TUrlResolver::Resolve(const std::string& reference, std::string& address) const
{
    if (base_.empty())
        return false;
    // The fragment is removed first, so neither the plain join nor libcurl carries it.
    const std::string cleanReference = WithoutFragment(CleanedReference(reference));
    const std::string scheme = SchemeOf(cleanReference);
    // Unlike ResolveUrl, an empty reference fails here instead of resolving to the base.
    if (cleanReference.empty() || (!scheme.empty() && !IsHttpScheme(scheme)))
        return false;
    // References that JoinPlain declines, such as "../x", "//host/x", absolute addresses or
    // percent escapes, go to libcurl against the stored base.
    return JoinPlain(cleanReference, address)
           || CurlResolve(base_, cleanReference, false, address);
}

// The join of RFC 3986 for a reference that needs no more: a path from the root or from the
// base's folder, of plain bytes, without "." or ".." segments, maybe with a query.
bool TUrlResolver::JoinPlain(const std::string& reference, std::string& address) const
{
    // '%' and ':' are absent from this set, so escaped bytes and scheme-like paths go to libcurl.
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || std::strchr("-._~!$&'()*+,;=@/", c) != nullptr;
    };
    const size_t query = reference.find('?');
    const size_t pathEnd = std::min(query, reference.size());
    // Three cases are declined. A query-only reference would need the base's file name, which
    // directory_ lacks. A "//" reference names another host. A lone trailing '?' is the third
    // case.
    if (pathEnd == 0 || reference.compare(0, 2, "//") == 0 || query + 1 == reference.size())
        return false;
    size_t segmentStart = 0;
    // The loop runs to pathEnd inclusive so that the last segment is checked too.
    for (size_t i = 0; i <= pathEnd; ++i) {
        if (i == pathEnd || reference[i] == '/') {
            const size_t length = i - segmentStart;
            // Segments that are exactly "." or ".." would need dot removal. "a/./b" is declined,
            // while "a/.b" is accepted.
            if ((length == 1 && reference[segmentStart] == '.')
                || (length == 2 && reference.compare(segmentStart, 2, "..") == 0))
                return false;
            segmentStart = i + 1;
        } else if (!plain(reference[i])) {
            return false;
        }
    }
    // The query may also carry '?' and ':'.
    for (size_t i = pathEnd + 1; i < reference.size(); ++i)
        if (!plain(reference[i]) && reference[i] != '?' && reference[i] != ':')
            return false;
    address.clear();
    address.reserve(origin_.size() + directory_.size() + reference.size());
    address += origin_;
    if (reference[0] != '/')
        address += directory_;
    address += reference;
    return true;
}
