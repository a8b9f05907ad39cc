#pragma once

#include <string>

// bytes as one gzip stream, packed as tightly as zlib can.
std::string Gzipped(const std::string& bytes);
