#include "CliArgs.h"

#include "utTextScan.h"

TCliArgs ParseCliArgs(const std::vector<std::string>& args)
{
    TCliArgs parsed;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            parsed.Action = TCliArgs::TAction::Help;
            return parsed;
        }
    }
    if (args.size() < 1 || args.size() > 2)
        return parsed;
    parsed.Action = TCliArgs::TAction::Collect;
    parsed.Url = args[0];
    if (args.size() == 2) {
        parsed.Folder = args[1];
        parsed.HasFolder = true;
    }
    return parsed;
}

std::string UsageText()
{
    return "Usage: imgarner-cli URL [FOLDER]\n"
           "Try 'imgarner-cli --help' for more information.\n";
}

std::string HelpText()
{
    return "Usage: imgarner-cli URL [FOLDER]\n"
           "\n"
           "Collects the pictures of the web page at URL into FOLDER: every picture the page\n"
           "references is downloaded, and FOLDER/piclist.txt lists what was started. Item\n"
           "pages of the marketplace and its mall get two item folders inside FOLDER.\n"
           "\n"
           "Arguments:\n"
           "  URL     the page address; it must contain \"http://\"\n"
           "  FOLDER  where the pictures go, made with its parents when missing; give an\n"
           "          absolute path or one that starts with \"./\". Default: the current\n"
           "          folder followed by the time, e.g. ./20240131235959\n"
           "  -h, --help  show this text\n"
           "\n"
           "The log goes to standard output, one time-stamped line per step. Messages, the\n"
           "progress (on a terminal) and the closing count go to standard error.\n"
           "\n"
           "Exit status:\n"
           "  0  every picture that was started has been saved\n"
           "  1  a picture could not be saved, or the page could not be read in full\n"
           "  2  bad arguments, a bad URL, or FOLDER could not be made; nothing was started\n";
}

std::string DefaultFolder(const std::string& currentFolder)
{
    if (currentFolder.empty() || currentFolder.back() == '/')
        return currentFolder + TimeStamp();
    return currentFolder + "/" + TimeStamp();
}
