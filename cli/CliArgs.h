#pragma once

#include "engine/Settings.h"

#include <string>
#include <vector>

// What the command line asks for.
struct TCliArgs {
    enum class TAction { Collect, Help, Version, Usage };

    TAction Action = TAction::Usage;
    std::string Url;
    std::string Folder;
    bool HasFolder = false;
    bool Quiet = false;
    bool NoClobber = false;
    std::string UserAgent;          // -U: in place of the build's; empty keeps it
    std::string Referer;            // --referer: an address, "page", or empty for none
    int MaxConnectionsPerServer = 0;  // -j: 0 keeps the build's
    // Why the arguments were refused (Action Usage); empty for a wrong argument count.
    std::string Error;
};

// Arguments without the program's name, read by getopt_long: options anywhere before "--",
// then URL [FOLDER]; -o/--output-dir DIR stands for FOLDER.
TCliArgs ParseCliArgs(const std::vector<std::string>& args);

// The user agent, referer and connection cap the arguments ask for, over settings.
void ApplyRequestOptions(const TCliArgs& args, TSettings& settings);

// "imgarner-cli VERSION"
std::string VersionText();
std::string HelpText();
// The short reminder for wrong arguments.
std::string UsageText();

// The folder used when none is given: the current folder followed by the time stamp.
std::string DefaultFolder(const std::string& currentFolder);
