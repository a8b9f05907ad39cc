#include "platform/RequestTarget.h"

#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

namespace {

// Path and query go out unencoded; only bytes that would break the request line
// (controls, space, DEL) are escaped.
std::string EscapeUnsafeBytes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == ' ' || IsControlByte(static_cast<char>(c)))
            AppendPercentEscaped(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

TResult<TRequestTarget> TRequestTarget::FromUrl(const std::string& url)
{
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return Failed("Invalid URL: " + url);
    const std::string rest = url.substr(schemeEnd + 3);
    const auto authorityEnd = rest.find_first_of("/\\?#");
    const std::string authority = rest.substr(0, authorityEnd);
    // Scheme and server are read by the parser every transfer goes through; the target
    // after them goes out byte for byte, so it is cut off here rather than parsed.
    TUrlParts server;
    if (authority.empty() || !ReadUrlParts(url.substr(0, schemeEnd + 3) + authority + "/", server))
        return Failed("Invalid URL: " + url);
    if (!IsWebScheme(server.scheme))
        return Failed("Protocol not supported: " + server.scheme);

    std::string target =
        authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    const auto fragment = target.find('#');
    if (fragment != std::string::npos)
        target.erase(fragment);
    for (char& c : target)
        if (c == '\\')
            c = '/';
    if (target.empty() || target[0] != '/')
        target.insert(0, "/");

    return TRequestTarget{server.scheme, server.scheme + "://" + authority + "/",
                          EscapeUnsafeBytes(target)};
}
