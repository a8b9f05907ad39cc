/*
 * Puts addresses into a normal text form and reads their parts, partly by plain string scanning
 * and partly through libcurl's URL parser. NormalizedUrl and the scheme tests work on the text as
 * written. ReadUrlParts runs libcurl's parser and lowers scheme and host, and HttpsServerOf,
 * ServerKeyOf, HasHost, IsWebAddress and QueryParameter build on its result, so they read an
 * address the way its transfer will. No state is kept between calls.
 */
#include "platform/UrlParts.h"

#include "platform/AsciiText.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Lets std::unique_ptr release a libcurl URL handle through curl_url_cleanup.
struct TUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The part, or false when the address has none.
bool Part(CURLU* url, CURLUPart part, unsigned flags, std::string& text)
{
    // libcurl allocates the returned text; it is copied into text and released with curl_free, and
    // text is left as it was on failure.
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK)
        return false;
    text = value;
    curl_free(value);
    return true;
}

bool IsUnreserved(unsigned char c)
{
    return IsAsciiAlphanumeric(static_cast<char>(c)) || c == '-' || c == '.' || c == '_'
           || c == '~';
}

// Appends text with its escapes in normal form; a "%" not followed by two hex digits stays.
void AppendEscapesNormal(std::string_view text, std::string& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // high is -1 unless this "%" has two more bytes after it, and low stays -1 unless both are
        // hex digits, so "%4" at the end or "%zz" is copied byte by byte. For example, "%7e" gives
        // 0x7E, "~", which is written as is, while "%2f" gives 0x2F, "/", which goes back out
        // through AppendPercentEscaped.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (low < 0) {
            out += text[i];
            continue;
        }
        const auto byte = static_cast<unsigned char>(high * 16 + low);
        if (IsUnreserved(byte)) {
            out += static_cast<char>(byte);
        } else {
            AppendPercentEscaped(out, byte);
        }
        // Skips the two hex digits just consumed; the loop's own step passes the "%".
        i += 2;
    }
}

bool IsSchemeByte(char c)
{
    return IsAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace

size_t SchemeMark(std::string_view text)
{
    const size_t mark = text.find("://");
    if (mark == std::string_view::npos || mark == 0 || !IsAsciiLetter(text[0])
        || !std::all_of(text.begin(), text.begin() + mark, IsSchemeByte))
        return std::string_view::npos;
    return mark;
}

std::string NormalizedUrl(const std::string& url)
{
    std::string out;
    // One byte more for the "/" added when the path is empty.
    out.reserve(url.size() + 1);
    const size_t colon = SchemeMark(url);
    // Without a scheme mark there is no authority to find, so only the escapes change.
    if (colon == std::string::npos) {
        AppendEscapesNormal(url, out);
        return out;
    }
    const std::string scheme = LowerAscii(url.substr(0, colon));
    out += scheme;
    out += "://";
    const size_t authorityStart = colon + 3;
    // The authority runs to the first "/", "?" or "#" after "://", else to the end.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string_view authority(url.data() + authorityStart, authorityEnd - authorityStart);
    // The last "@" ends the user part, which keeps its letter case and only has its escapes put in
    // normal form.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        AppendEscapesNormal(authority.substr(0, at + 1), out);
        authority.remove_prefix(at + 1);
    }
    // The port follows the last ":" that is not inside an IPv6 address's brackets.
    const size_t bracket = authority.rfind(']');
    size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && bracket != std::string_view::npos
        && portColon < bracket)
        portColon = std::string_view::npos;
    std::string_view host = authority.substr(0, portColon);
    std::string_view port = portColon == std::string_view::npos
                                ? std::string_view()
                                : authority.substr(portColon + 1);
    // Escapes are decoded before lowering, so "%41" in a host becomes "a".
    std::string hostOut;
    AppendEscapesNormal(host, hostOut);
    out += LowerAscii(std::move(hostOut));
    const bool defaultPort = (scheme == "http" && port == "80")
                             || (scheme == "https" && port == "443");
    if (!port.empty() && !defaultPort) {
        out += ':';
        out.append(port.data(), port.size());
    }
    if (authorityEnd == url.size() || url[authorityEnd] != '/')
        out += '/';
    AppendEscapesNormal(std::string_view(url).substr(authorityEnd), out);
    return out;
}

bool ReadUrlParts(const std::string& url, TUrlParts& parts)
{
    // parsed frees the libcurl handle on every return.
    const std::unique_ptr<CURLU, TUrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    TUrlParts read;
    // Scheme, host and port are required. CURLU_DEFAULT_PORT makes libcurl give the scheme's port
    // when none is written, and the call fails when it knows none.
    if (!Part(parsed.get(), CURLUPART_SCHEME, 0, read.scheme)
        || !Part(parsed.get(), CURLUPART_HOST, 0, read.host)
        || !Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, read.port))
        return false;
    // A missing query is no error: read.query stays empty.
    Part(parsed.get(), CURLUPART_QUERY, 0, read.query);
    read.scheme = LowerAscii(std::move(read.scheme));
    read.host = LowerAscii(std::move(read.host));
    // parts is written only on success, so a refused address leaves it unchanged.
    parts = std::move(read);
    return true;
}

bool HasUrlScheme(std::string_view text)
{
    if (text.empty() || !IsAsciiLetter(text[0]))
        return false;
    // The first ":" after letters, digits, "+", "-" or "." decides: "mailto:x" and "a:" count,
    // while "1a:" and "abc" do not.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':')
            return true;
        if (!IsSchemeByte(text[i]))
            return false;
    }
    return false;
}

std::string WrittenScheme(std::string_view text)
{
    if (!HasUrlScheme(text))
        return std::string();
    return LowerAscii(std::string(text.substr(0, text.find(':'))));
}

bool HasOtherScheme(std::string_view text)
{
    const std::string scheme = WrittenScheme(text);
    return !scheme.empty() && !IsWebScheme(scheme);
}

std::string_view WithoutQuery(std::string_view address)
{
    return address.substr(0, address.find_first_of("?#"));
}

std::string_view LastPathSegment(std::string_view address)
{
    const std::string_view path = WithoutQuery(address);
    // With no "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

bool IsDataAddress(std::string_view text)
{
    return StartsWithIgnoringAsciiCase(TrimmedView(text), "data:");
}

bool IsWebScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

bool HasWebScheme(std::string_view url)
{
    return StartsWithIgnoringAsciiCase(url, kHttpPrefix)
           || StartsWithIgnoringAsciiCase(url, "https://");
}

bool HasPlainHttpScheme(std::string_view url)
{
    return StartsWithIgnoringAsciiCase(url, "http://");
}

bool IsWebOrProtocolRelative(std::string_view text)
{
    return StartsWith(text, "//") || HasWebScheme(text);
}

size_t FindWebScheme(std::string_view text)
{
    // Each search gives npos when its scheme is absent, so the minimum is npos only when neither
    // is found.
    return std::min(FindIgnoringAsciiCase(text, kHttpPrefix),
                    FindIgnoringAsciiCase(text, "https://"));
}

bool IsWebAddress(const std::string& url)
{
    TUrlParts parts;
    return ReadUrlParts(url, parts) && IsWebScheme(parts.scheme);
}

std::string HttpsServerOf(const std::string& url)
{
    TUrlParts parts;
    if (!ReadUrlParts(url, parts) || parts.scheme != "https")
        return {};
    return parts.host + ":" + parts.port;
}

std::string ServerKeyOf(const std::string& url)
{
    TUrlParts parts;
    if (!ReadUrlParts(url, parts))
        return url;
    return parts.scheme + "://" + parts.host + ":" + parts.port;
}

bool HasHost(const std::string& url, std::string_view host)
{
    TUrlParts parts;
    // An empty host matches nothing, and this is checked before parsing.
    return !host.empty() && ReadUrlParts(url, parts) && EqualIgnoringAsciiCase(parts.host, host);
}

std::string QueryParameter(const std::string& url, const std::string& name)
{
    TUrlParts parts;
    if (!ReadUrlParts(url, parts))
        return std::string();
    const std::string& query = parts.query;
    // The bound is "<=", so an empty query still checks one empty pair; after the last pair, at
    // passes the end.
    for (size_t at = 0; at <= query.size();) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // Comparing name plus "=" keeps "ab" from matching "abc=1". In "a=1&ab=2", the name "ab"
        // gives "2".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return std::string();
}
