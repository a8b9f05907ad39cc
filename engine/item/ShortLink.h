#pragma once

#include "engine/page/CollectorHost.h"

#include <string>

// Reads a short link (m.tb.cn) and gives the PC item page it leads to, by its redirects or
// its page's script; false when it cannot be read or leads to none (logged, not read).
bool FollowShortLink(ICollectorHost& host, const std::string& url, std::string& itemUrl);
