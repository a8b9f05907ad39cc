#pragma once

#include <string>

// The Chromium switches the banner's web view runs with: the existing ones kept, then no
// GPU, no background traffic, errors only in its log unless debugging, and no sandbox when
// running as root.
std::string WebEngineFlags(const std::string& existing, bool runningAsRoot, bool debugging);

// Qt's logging rules that silence the engine's start-up report, none when debugging.
std::string WebEngineLoggingRules(bool debugging);

// Sets up the web engine's environment; call in main before the QApplication is made.
// IMGARNER_DEBUG set to anything lets the engine speak.
void PrepareWebEngineEnvironment();
