#pragma once

#include "engine/Settings.h"
#include "platform/Result.h"

#include <string>
#include <vector>

// What the render helper showed of one page.
struct TRenderedPage {
    std::string PageUrl;  // where the page ended
    int Screens = 0;
    std::vector<std::string> Pictures;  // each once, the final DOM's first
    // The final DOM's markup: UTF-8 behind its byte order mark, which tells the page's
    // readers so over the <meta> charset the page was sent with.
    std::string Html;
};

// The helper's command line for url.
std::vector<std::string> RenderArguments(const TSettings& settings, const std::string& url);

// Reads the helper's answer, or says why it is not one whole answer.
TResult<TRenderedPage> ParseRenderOutput(const std::string& out);

// The helper beside the running program, in ../libexec/imgarner/ from its folder, or in
// the installed libexec folder; empty when none of them holds it.
std::string FindRenderHelper();
