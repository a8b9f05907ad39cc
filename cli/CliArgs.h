#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct TCliArgs {
    enum class TAction { Collect, Help, Usage };

    TAction Action = TAction::Usage;
    std::string Url;
    std::string Folder;
    bool HasFolder = false;
};

// Arguments without the program's name: URL [FOLDER], or -h / --help anywhere.
TCliArgs ParseCliArgs(const std::vector<std::string>& args);

std::string HelpText();
// The short reminder for a wrong argument count.
std::string UsageText();

// The folder used when none is given: the current folder followed by the time stamp.
std::string DefaultFolder(const std::string& currentFolder);
