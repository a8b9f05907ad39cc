#pragma once

#include "platform/Result.h"

#include <string>
#include <vector>

// What the render helper is asked to do.
struct TRenderArgs {
    std::string Url;
    int TimeLimitMs = 60000;
    int MaxScreens = 200;
    int ViewWidth = 1280;
    int ViewHeight = 900;
    std::string UserAgent;  // empty: the engine's own
    std::string Proxy;      // "scheme://host:port"; empty: the environment's
    // Chromium host resolver rules ("MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"); empty for none.
    std::string HostRules;
    // Hosts requests may go to; empty lets every host through.
    std::vector<std::string> AllowedHosts;
    // The folder for the engine's own files, made and removed by the caller; empty: one of
    // the helper's own, removed when it ends.
    std::string Home;
    // A Netscape cookies.txt whose cookies the page gets; empty for none.
    std::string CookieFile;
    // A profile folder kept between runs (the window's login); empty: off the record.
    std::string Profile;
};

// Reads the arguments without the program's name: options, then the page's address; or
// why they are refused.
TResult<TRenderArgs> ParseRenderArgs(const std::vector<std::string>& args);

std::string RenderUsage();
