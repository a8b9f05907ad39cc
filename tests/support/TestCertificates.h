#pragma once

#include <string>

// A test CA and certificates it signed, made with the openssl command into a folder of
// their own that lives as long as the test program.
struct TTestCertificates {
    std::string caFile;          // the CA a client trusts (PEM)
    std::string otherCaFile;     // a CA that signed none of them
    std::string serverCertFile;  // for IP 127.0.0.1 and DNS localhost
    std::string serverKeyFile;
    std::string wrongNameCertFile;  // signed by the CA, for other.example.test only
    std::string wrongNameKeyFile;

    // Made once per process; throws std::runtime_error when openssl fails.
    static const TTestCertificates& Get();
};
