#include "cli/CliArgs.h"

#include "engine/page/TextScan.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace {

constexpr const char* kShortOptions = ":hVqo:U:j:";
constexpr int kNoClobberOption = 1000;
constexpr int kRefererOption = 1001;
// More connections to one server than this are what rate limiters are written against.
constexpr long kMostConnectionsPerServer = 64;

const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"no-clobber", no_argument, nullptr, kNoClobberOption},
    {"user-agent", required_argument, nullptr, 'U'},
    {"referer", required_argument, nullptr, kRefererOption},
    {"max-connections-per-server", required_argument, nullptr, 'j'},
    {nullptr, 0, nullptr, 0},
};

TCliArgs Refused(const std::string& error)
{
    TCliArgs refused;
    refused.Error = error;
    return refused;
}

// A header value may not carry a line break or another control byte into the request.
bool IsHeaderValue(const std::string& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

// 1 to kMostConnectionsPerServer, or 0 when the text is not such a number.
int ConnectionCount(const char* text)
{
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || count < 1 || count > kMostConnectionsPerServer)
        return 0;
    return static_cast<int>(count);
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
        case 'U':
            if (!IsHeaderValue(optarg) || *optarg == '\0')
                return Refused("the user agent must be one line of text");
            parsed.UserAgent = optarg;
            break;
        case kRefererOption:
            if (!IsHeaderValue(optarg))
                return Refused("the referer must be one line of text");
            parsed.Referer = optarg;
            break;
        case 'j':
            parsed.MaxConnectionsPerServer = ConnectionCount(optarg);
            if (parsed.MaxConnectionsPerServer == 0)
                return Refused("connections per server must be a number from 1 to " +
                               std::to_string(kMostConnectionsPerServer));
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

void ApplyRequestOptions(const TCliArgs& args, TSettings& settings)
{
    if (!args.UserAgent.empty())
        settings.UserAgent = args.UserAgent;
    settings.Referer = args.Referer;
    if (args.MaxConnectionsPerServer > 0)
        settings.Download.MaxConnectionsPerServer = args.MaxConnectionsPerServer;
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
           "  -U, --user-agent=TEXT send TEXT as User-Agent (default: a desktop browser's)\n"
           "      --referer=URL     send URL as Referer; 'page' sends the page's address\n"
           "                        with the pictures' requests\n"
           "  -j, --max-connections-per-server=N\n"
           "                        at most N connections to one server (default 8; over\n"
           "                        HTTP/2 one or two connections carry more at once)\n"
           "  -q, --quiet           print no log and no progress, only messages and the count\n"
           "  -h, --help            show this text and exit\n"
           "  -V, --version         show the version and exit\n"
           "\n"
           "The log goes to standard output, one time-stamped line per step; when standard\n"
           "output closes, the log stops and the collection goes on. Messages, the progress\n"
           "(on a terminal) and the closing count go to standard error. Ctrl-C (or SIGTERM)\n"
           "stops at once: the transfers and waits under way end, their unfinished files are\n"
           "removed, the lists are written and the count is printed.\n"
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
