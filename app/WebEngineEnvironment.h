#pragma once

#include <string>

// The Chromium switches the banner's web view runs with: the existing ones kept, then no
// GPU, no background traffic, and no sandbox when running as root.
std::string WebEngineFlags(const std::string& existing, bool runningAsRoot);

// Sets up the web engine's environment; call in main before the QApplication is made.
void PrepareWebEngineEnvironment();
