#pragma once

#include <string>
#include <vector>

// Running the page's own script in the render helper before its pictures are read.
struct TRenderSettings {
    bool Enabled = false;  // for every run; a run's request may also ask
    std::string Helper;  // the helper program's path; empty when none was found
    int TimeLimitMs = 60000;
    int MaxScreens = 200;
    // Past its time limit the helper reads the final DOM and winds down; then it is killed.
    int GraceMs = 20000;
    // Chromium host resolver rules and the only hosts requests may go to; none by default.
    std::string HostRules;
    std::vector<std::string> AllowedHosts;
    // The window's login profile folder; empty: every page off the record.
    std::string Profile;
    // Where the window's login button leads.
    std::string LoginPage = "https://login.taobao.com/member/login.jhtml";
};
