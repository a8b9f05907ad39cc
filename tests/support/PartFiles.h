#pragma once

#include "platform/FileSystem.h"

#include <memory>
#include <string>
#include <string_view>

// Whether a file name (without folder) is one of the hidden part files a download writes.
inline bool IsPartFileName(std::string_view name)
{
    constexpr std::string_view kSuffix = ".part";
    return name.size() > kPartFilePrefix.size() + kSuffix.size()
           && name.substr(0, kPartFilePrefix.size()) == kPartFilePrefix
           && name.substr(name.size() - kSuffix.size()) == kSuffix;
}

// A part file in folder holding bytes, as a fetched picture's wait before they are placed.
inline std::unique_ptr<TPartFile> PartHolding(const std::string& folder, const std::string& bytes)
{
    auto part = std::make_unique<TPartFile>();
    if (!part->Create(folder) || !part->Write(bytes.data(), bytes.size()))
        part.reset();
    return part;
}
