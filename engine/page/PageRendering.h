#pragma once

#include "engine/page/CollectorHost.h"

#include <string>
#include <vector>

// In render mode, runs the page's script first: page becomes its final DOM, and the pictures
// it showed or asked for come back (http and https only). When the helper gives no answer,
// the log says why and page stays as it was fetched. Outside render mode: nothing.
// renderedUrl, when given, gets where the rendered page ended (after its redirects).
std::vector<std::string> RenderInPlace(ICollectorHost& host, const std::string& pageUrl,
                                       std::string& page, std::string* renderedUrl = nullptr);
