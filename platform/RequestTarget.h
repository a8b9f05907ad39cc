#pragma once

#include <string>

// How an address goes on the wire: the origin handed to libcurl and the request target
// sent as it stands. Throws EHttpError for an address that is not http or https.
struct TRequestTarget {
    std::string scheme;  // "http" or "https", lower case
    std::string origin;  // "scheme://host[:port]/"
    std::string target;  // path and query; never empty, never with control bytes

    static TRequestTarget FromUrl(const std::string& url);
};
