#pragma once

#include "platform/FileSystem.h"

#include <string_view>

// Whether a file name (without folder) is one of the hidden part files a download writes.
inline bool IsPartFileName(std::string_view name)
{
    constexpr std::string_view kSuffix = ".part";
    return name.size() > kPartFilePrefix.size() + kSuffix.size()
           && name.substr(0, kPartFilePrefix.size()) == kPartFilePrefix
           && name.substr(name.size() - kSuffix.size()) == kSuffix;
}
