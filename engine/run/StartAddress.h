#pragma once

#include "engine/Settings.h"

#include <string>

// The page address a run starts from, checked alike for the window and the command line:
// trimmed, its scheme in small letters, the first address of a share text, a mobile item
// page as its PC page. Error says what is wrong when it cannot be collected.
struct TCheckedUrl {
    std::string Url;
    std::string Error;
};

TCheckedUrl CheckUrl(const std::string& text);

// True when the address's own host is the marketplace's or the mall's item host, letter
// case ignored.
bool IsItemPageAddress(const std::string& url, const TSettings& settings);
