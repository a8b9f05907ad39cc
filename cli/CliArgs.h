#pragma once

#include "engine/download/PictureFilter.h"
#include "engine/download/RequestPacing.h"
#include "engine/Settings.h"
#include "platform/Result.h"

#include <string>
#include <vector>

// What the command line asks for.
struct TCliArgs {
    enum class TAction { Collect, Help, Version };

    TAction Action = TAction::Collect;
    std::vector<std::string> Urls;
    std::string InputFile;  // -i: one address a line; "-" for standard input
    std::string Folder;
    bool HasFolder = false;
    bool Quiet = false;
    bool NoClobber = false;
    bool NoLinked = false;  // --no-linked: no pictures behind links or named for sharing
    bool FullSize = true;         // --full-size=on|off: the largest version the rules name
    bool KeepThumbnails = false;  // --keep-thumbnails: every size a page names saved
    bool GetUrls = false;         // -g: the addresses that would be saved are printed
    std::string ReportFile;  // --report: JSON Lines; "-" for standard output
    int TimeoutMs = 0;       // -T; 0 keeps the built-in read time-outs
    TRequestOptions Requests;
    TPictureRules Keep;
    std::string UserAgent;          // -U: in place of the build's; empty keeps it
    std::string Referer;            // --referer: an address, "page", or empty for none
    int MaxConnectionsPerServer = 0;  // -j: 0 keeps the build's
    bool Render = false;    // --render: the page's script runs in the render helper first
    int RenderTimeMs = 0;   // --render-time; 0 keeps the build's
    int RenderScreens = 0;  // --render-screens; 0 keeps the build's
    std::string RenderProfile;  // --profile: the window's login profile for item pages

    // The pages go into folders of their own inside the folder.
    bool PageFolders() const { return Urls.size() > 1 || !InputFile.empty(); }
};

// Arguments without the program's name, read by getopt_long: options anywhere before "--",
// then URL... [FOLDER]; an argument that looks like an address is never the folder, and
// -o/--output-dir DIR stands for FOLDER. Refused arguments fail with why.
TResult<TCliArgs> ParseCliArgs(const std::vector<std::string>& args);

// True for a text that starts like an address: a scheme of letters, then "://".
bool LooksLikeAddress(const std::string& text);

// The addresses of a list: one a line, blank lines and lines starting with "#" left out.
std::vector<std::string> AddressesOfList(const std::string& text);

// The user agent, referer, connection cap and rendering the arguments ask for, over
// settings.
void ApplyRequestOptions(const TCliArgs& args, TSettings& settings);

// "imgarner-cli VERSION"
std::string VersionText();
std::string HelpText();
// The short reminder for wrong arguments.
std::string UsageText();

// The folder used when none is given: the current folder followed by the time stamp.
std::string DefaultFolder(const std::string& currentFolder);
