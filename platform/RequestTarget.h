#pragma once

#include "platform/Result.h"

#include <string>

// How an address goes on the wire: the origin handed to libcurl and the request target
// sent as it stands.
struct TRequestTarget {
    std::string scheme;  // "http" or "https", lower case
    std::string origin;  // "scheme://host[:port]/"
    std::string target;  // path and query; never empty, never with control bytes

    // Why not, for an address that is not http or https.
    static TResult<TRequestTarget> FromUrl(const std::string& url);
};
