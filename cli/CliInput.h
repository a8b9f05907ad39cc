#pragma once

#include "engine/run/StartAddress.h"

#include <string>

// The folder a shell user means: trimmed, a relative one taken from currentFolder, and "."
// and ".." steps resolved by name.
std::string AbsoluteFolder(const std::string& folder, const std::string& currentFolder);

// The name of a page's own folder: its host, port, path and query with every byte but
// letters, digits, '.', '-' and '%' turned into '_', at most kPageFolderBytes bytes, never
// "." or "..".
constexpr size_t kPageFolderBytes = 120;
std::string PageFolderName(const std::string& url);
