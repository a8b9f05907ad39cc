#pragma once

#include "engine/page/CollectorHost.h"

#include <string>

// Reads a short link (m.tb.cn) and gives the PC item page it leads to, by its redirects or
// its page's script; when it cannot be read or leads to none, that is logged, the page is
// not read, and the failure says why.
TResult<std::string> FollowShortLink(ICollectorHost& host, const std::string& url);
