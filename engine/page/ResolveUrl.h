#pragma once

#include <string>

// Resolves reference against the absolute address base by RFC 3986, as a browser does
// ("//host/x", "/x", "x", "../x", "?q", "#f"), with libcurl's URL parser. Before that, both
// lose leading and trailing blanks and every tab and line break, and bytes a request may not
// carry (controls, space, quotes, angle brackets, bytes above 127) are percent-encoded.
// A reference with a scheme other than http or https, any reference when base has no scheme
// and a reference the parser refuses come back unchanged.
std::string ResolveUrl(const std::string& base, const std::string& reference);

// The http or https address reference names on a page at base, without its fragment; false
// when it names none (another scheme such as data: or javascript:, an empty or broken
// reference).
bool ResolveHttpUrl(const std::string& base, const std::string& reference,
                    std::string& address);

// ResolveHttpUrl against one base, many times: the base is parsed once, and the references
// of everyday pages (a plain path from the root or from the base's folder, no dot segments,
// no escapes) are joined directly, as libcurl would join them; all others go to libcurl.
class TUrlResolver {
public:
    explicit TUrlResolver(const std::string& base);

    bool Resolve(const std::string& reference, std::string& address) const;

private:
    bool JoinPlain(const std::string& reference, std::string& address) const;

    std::string base_;       // as libcurl writes it; empty when it is no http(s) address
    std::string origin_;     // "http://host[:port]"
    std::string directory_;  // the base's path up to and with its last "/"
};

// An address as a browser cleans it before use (see ResolveUrl): no tab or line break, no
// control byte, space or byte above 127 left as it is. The one rule every picture address
// passes before it is requested, logged or listed.
std::string CleanedAddress(const std::string& address);
