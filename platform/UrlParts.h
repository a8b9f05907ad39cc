#pragma once

#include <string>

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
