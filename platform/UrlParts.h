#pragma once

#include <string>
#include <string_view>

// An address's parts as libcurl's URL parser reads it, the parser every transfer goes
// through, so that what is read here is what the transfer will do.
struct TUrlParts {
    std::string scheme;  // small letters
    std::string host;    // small letters; an IPv6 address in its brackets
    std::string port;    // the one given, else the scheme's own
    std::string query;   // as written, without "?"; empty when none
};

// False when libcurl refuses the address or knows no port for its scheme.
bool ReadUrlParts(const std::string& url, TUrlParts& parts);

// Where "://" stands after a leading scheme (a letter, then letters, digits, "+", "-" or
// "."), so that the text is an address of its own; npos when it has none.
size_t SchemeMark(std::string_view text);

// Bytes an address never carries as they are: controls, space, DEL, every byte past ASCII
// and the marks of markup and templates.
inline bool IsUnsafeInAddress(unsigned char c)
{
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{'
           || c == '}' || c == '|' || c == '^';
}

// The address as written up to its query or fragment.
std::string_view WithoutQuery(std::string_view address);
// What follows the last "/" of the address without its query and fragment, as written.
std::string_view LastPathSegment(std::string_view address);

// A data: address, the blanks a page may write before it ignored.
bool IsDataAddress(std::string_view text);

// The opening of a plain http address.
constexpr const char* kHttpPrefix = "http://";

// True when text begins with a scheme name followed by ":".
bool HasUrlScheme(std::string_view text);
// The scheme text begins with, in small letters; empty when it has none.
std::string WrittenScheme(std::string_view text);
// Whether text begins with a scheme other than http or https: data:, javascript:, mailto:.
bool HasOtherScheme(std::string_view text);

// Whether scheme, in small letters, is "http" or "https".
bool IsWebScheme(std::string_view scheme);

// Whether the text begins "http://" or "https://", letter case ignored: the scheme of an
// address not yet parsed, whose faults its transfer reports.
bool HasWebScheme(std::string_view url);
// Whether the text begins "http://", letter case ignored: plain http, without TLS.
bool HasPlainHttpScheme(std::string_view url);
// Whether the text begins "http://", "https://" (letter case ignored) or "//".
bool IsWebOrProtocolRelative(std::string_view text);
// Where the first "http://" or "https://" stands in text, letter case ignored; npos when
// nowhere.
size_t FindWebScheme(std::string_view text);

// An http or https address libcurl reads: the only kind a run requests.
bool IsWebAddress(const std::string& url);

// The value of the query's first "name=" pair as written (escapes kept); empty when the
// address has none or libcurl refuses it.
std::string QueryParameter(const std::string& url, const std::string& name);

// "host:port" of an https address libcurl reads; empty for any other address.
std::string HttpsServerOf(const std::string& url);

// "scheme://host:port", one key for every spelling of one server; the address itself when
// libcurl refuses it.
std::string ServerKeyOf(const std::string& url);

// Whether the address's host, as libcurl reads it, is host, letter case ignored; a host
// named in the path or query is not the address's.
bool HasHost(const std::string& url, std::string_view host);

// The address in RFC 3986's normal form, under which two addresses name the same resource
// when their texts are equal: scheme and host in small letters, the scheme's default port
// (80 for http, 443 for https) and an empty port dropped, escapes of unreserved characters
// (letters, digits, "-", ".", "_", "~") decoded, the hex digits of the other escapes in
// capitals, an empty path as "/". Path, query and fragment keep their letter case and every
// other byte. Plain string work, no parser's say: text without "scheme://" only has its
// escapes put in normal form.
std::string NormalizedUrl(const std::string& url);
