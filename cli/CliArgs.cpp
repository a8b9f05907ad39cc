#include "cli/CliArgs.h"

#include "engine/page/TextScan.h"

#include <cstring>
#include <getopt.h>

namespace {

constexpr const char* kShortOptions = ":hVqo:";
constexpr int kNoClobberOption = 1000;

const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"no-clobber", no_argument, nullptr, kNoClobberOption},
    {nullptr, 0, nullptr, 0},
};

TCliArgs Refused(const std::string& error)
{
    TCliArgs refused;
    refused.Error = error;
    return refused;
}

}  // namespace

TCliArgs ParseCliArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> texts{"imgarner-cli"};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    TCliArgs parsed;
    bool help = false;
    bool version = false;
    // optind 0 makes getopt_long start afresh, so the parser can be called more than once.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int seen = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (seen == -1)
            break;
        switch (seen) {
        case 'h':
            help = true;
            break;
        case 'V':
            version = true;
            break;
        case 'q':
            parsed.Quiet = true;
            break;
        case 'o':
            if (parsed.HasFolder)
                return Refused("the folder is given twice");
            parsed.Folder = optarg;
            parsed.HasFolder = true;
            break;
        case kNoClobberOption:
            parsed.NoClobber = true;
            break;
        case ':':
            return Refused("option '" + std::string(argv[optind - 1]) + "' needs a value");
        default: {
            // A long option (always a whole argument) leaves optopt 0 when unknown and sets
            // it to its value when given a value it does not take.
            const std::string whole = argv[optind - 1];
            if (optopt == 0)
                return Refused("unknown option '" + whole + "'");
            if (optopt >= 256 || std::strchr("hVq", optopt) != nullptr)
                return Refused("option '" + whole + "' takes no value");
            return Refused("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        }
        }
    }
    if (help) {
        parsed.Action = TCliArgs::TAction::Help;
        return parsed;
    }
    if (version) {
        parsed.Action = TCliArgs::TAction::Version;
        return parsed;
    }
    const std::vector<std::string> positional(argv.begin() + optind, argv.end() - 1);
    if (positional.empty())
        return Refused("no address");
    if (positional.size() > 2)
        return Refused("too many arguments");
    if (positional.size() == 2 && parsed.HasFolder)
        return Refused("the folder is given twice");
    parsed.Action = TCliArgs::TAction::Collect;
    parsed.Url = positional[0];
    if (positional.size() == 2) {
        parsed.Folder = positional[1];
        parsed.HasFolder = true;
    }
    return parsed;
}

std::string VersionText()
{
    return std::string("imgarner-cli ") + IMGARNER_VERSION + "\n";
}

std::string UsageText()
{
    return "Usage: imgarner-cli [OPTION]... URL [FOLDER]\n"
           "Try 'imgarner-cli --help' for more information.\n";
}

std::string HelpText()
{
    return "Usage: imgarner-cli [OPTION]... URL [FOLDER]\n"
           "\n"
           "Collects the pictures of the web page at URL into FOLDER: every picture the page\n"
           "references is downloaded, and FOLDER/piclist.txt lists what was started. Item\n"
           "pages of the marketplace and its mall get two item folders inside FOLDER.\n"
           "\n"
           "Arguments:\n"
           "  URL     the page address, starting with http:// or https://\n"
           "  FOLDER  where the pictures go, made with its parents when missing; a relative\n"
           "          folder is taken from the current folder. Default: a new folder named\n"
           "          after the time in the current folder, e.g. ./20240131235959\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir=DIR  put the pictures into DIR (in place of FOLDER)\n"
           "      --no-clobber      do not fetch a picture whose file already exists\n"
           "  -q, --quiet           print no log and no progress, only messages and the count\n"
           "  -h, --help            show this text and exit\n"
           "  -V, --version         show the version and exit\n"
           "\n"
           "The log goes to standard output, one time-stamped line per step; when standard\n"
           "output closes, the log stops and the collection goes on. Messages, the progress\n"
           "(on a terminal) and the closing count go to standard error. Ctrl-C starts no\n"
           "further picture, lets the running ones end, writes the lists and prints the count.\n"
           "\n"
           "Exit status:\n"
           "    0  every picture that was started has been saved\n"
           "    1  a picture could not be saved\n"
           "    2  bad arguments, a bad URL, or FOLDER could not be made; nothing was started\n"
           "    3  the page or the item description could not be read\n"
           "  130  interrupted by Ctrl-C (SIGINT); 143 by SIGTERM\n";
}

std::string DefaultFolder(const std::string& currentFolder)
{
    if (currentFolder.empty() || currentFolder.back() == '/')
        return currentFolder + TimeStamp();
    return currentFolder + "/" + TimeStamp();
}
