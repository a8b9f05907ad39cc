/*
 * Turns the arguments of imgarner-cli into a TCliArgs. ParseCliArgs builds a C-style argv and runs
 * getopt_long over kShortOptions and kLongOptions. TakeOption handles the flags, the folder and
 * the list file, and hands every option with a value to TakeSetting, whose readers refuse a bad
 * value with a message; the first refusal ends the parse. After the options, help or version
 * returns at once; otherwise TakePositionals sorts the leftover arguments into addresses and at
 * most one folder. ApplyRequestOptions later copies the request and render values into TSettings,
 * and parsing shares getopt's global optind, optarg and optopt.
 */
#include "cli/CliArgs.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"
#include "platform/Result.h"
#include "platform/UrlParts.h"
#include "platform/WholeNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <getopt.h>

namespace {

// The leading ':' makes getopt_long return ':' for a missing value and '?' for other refusals,
// which OptionRefusal tells apart; a letter followed by ':' takes a value.
constexpr const char* kShortOptions = ":hVqgo:i:T:t:w:U:j:";
// Must name the same letters as the flags of kShortOptions, because OptionRefusal uses it to say
// such an option takes no value.
constexpr const char* kOptionsWithoutValue = "hVqg";
constexpr int kMaxTries = 100;

enum TLongOnly {
    // Long-only codes start at 1000, above any character code, so they never meet a short option
    // letter; OptionRefusal reads optopt >= 256 as one of them.
    kNoClobberOption = 1000,
    kHeaderOption,
    kLoadCookiesOption,
    kLimitRateOption,
    kMinSizeOption,
    kMinBytesOption,
    kTypeOption,
    kKeepTinyOption,
    kReportOption,
    kRefererOption,
    kNoLinkedOption,
    kRenderOption,
    kRenderTimeOption,
    kRenderScreensOption,
    kFullSizeOption,
    kKeepThumbnailsOption,
    kProfileOption,
};
// A page scrolled further than this many screens is a typing slip.
constexpr int kMostRenderScreens = 100000;
// More connections to one server than this are what rate limiters are written against.
constexpr long kMostConnectionsPerServer = 64;

// The all-null last entry ends the table for getopt_long. Options with a short form return that
// letter, so both spellings reach the same case.
const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"input-file", required_argument, nullptr, 'i'},
    {"timeout", required_argument, nullptr, 'T'},
    {"tries", required_argument, nullptr, 't'},
    {"wait", required_argument, nullptr, 'w'},
    {"no-clobber", no_argument, nullptr, kNoClobberOption},
    {"no-linked", no_argument, nullptr, kNoLinkedOption},
    {"header", required_argument, nullptr, kHeaderOption},
    {"load-cookies", required_argument, nullptr, kLoadCookiesOption},
    {"limit-rate", required_argument, nullptr, kLimitRateOption},
    {"min-size", required_argument, nullptr, kMinSizeOption},
    {"min-bytes", required_argument, nullptr, kMinBytesOption},
    {"type", required_argument, nullptr, kTypeOption},
    {"keep-tiny", no_argument, nullptr, kKeepTinyOption},
    {"report", required_argument, nullptr, kReportOption},
    {"user-agent", required_argument, nullptr, 'U'},
    {"referer", required_argument, nullptr, kRefererOption},
    {"max-connections-per-server", required_argument, nullptr, 'j'},
    {"render", no_argument, nullptr, kRenderOption},
    {"render-time", required_argument, nullptr, kRenderTimeOption},
    {"render-screens", required_argument, nullptr, kRenderScreensOption},
    {"full-size", required_argument, nullptr, kFullSizeOption},
    {"keep-thumbnails", no_argument, nullptr, kKeepThumbnailsOption},
    {"get-urls", no_argument, nullptr, 'g'},
    {"profile", required_argument, nullptr, kProfileOption},
    {nullptr, 0, nullptr, 0},
};

// Seconds as a whole or decimal number, into milliseconds; false when it is none.
bool ReadSeconds(const std::string& text, int& ms)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod alone would accept leading spaces, a sign, 'inf' or 'nan', so the first byte must be
    // a digit. The empty check covers strtod stopping at once on an empty text.
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kMostGivenSeconds || !IsAsciiDigit(text[0]))
        return false;
    // Example: '1.5' gives 1500 ms, '0.0004' rounds to 0, and '.5' and '-1' never get here.
    ms = static_cast<int>(std::lround(seconds * 1000));
    return true;
}

// A number of bytes with an optional k (1024) or M (1024 * 1024) behind it.
bool ReadBytes(const std::string& text, int64_t& bytes)
{
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // A text that does not start with a digit is refused; below, a suffix other than k, K, m or M,
    // or any text after the suffix, is refused too.
    if (text.empty() || !IsAsciiDigit(text[0]) || !std::isfinite(number))
        return false;
    const std::string unit = end;
    double factor = 1;
    // Example: '1.5k' gives 1536, '2M' gives 2097152, and '10kb' is refused.
    if (unit == "k" || unit == "K")
        factor = 1024;
    else if (unit == "m" || unit == "M")
        factor = 1024 * 1024;
    else if (!unit.empty())
        return false;
    const double value = number * factor;
    // The cap keeps the rounded value well inside int64_t.
    if (value > 1e15)
        return false;
    bytes = static_cast<int64_t>(std::llround(value));
    return true;
}

// "WxH", each a whole number of pixels.
bool ReadSize(const std::string& text, TPictureRules& keep)
{
    // Splits at the first x or X: '800x600' sets MinWidth 800 and MinHeight 600, and '800' alone
    // is refused. ReadWholeNumber checks each part against 0 and 1 << 20.
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && ReadWholeNumber(text.substr(0, x), 0, 1 << 20, keep.MinWidth) &&
           ReadWholeNumber(text.substr(x + 1), 0, 1 << 20, keep.MinHeight);
}

// "jpg,png,...": each a format the sniffer names, or its longer name ("jpeg", "tiff").
TResult<void> ReadFormats(const std::string& text, std::vector<std::string>& formats)
{
    const std::vector<std::string>& known = KnownPictureFormats();
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        // When no comma is left, comma is npos and substr takes the rest of the text. Each piece
        // is trimmed and passed through ShortFormatName before the lookup.
        const std::string format = ShortFormatName(Trimmed(text.substr(at, comma - at)));
        if (std::find(known.begin(), known.end(), format) == known.end())
            return Failed("unknown type '" + format + "'");
        // Formats are appended, so a second --type adds to the first list rather than replacing
        // it.
        formats.push_back(format);
        if (comma == std::string::npos)
            return {};
        at = comma + 1;
    }
}

// "Name: value": a name of visible characters without ':' and no line break anywhere.
bool IsHeaderLine(const std::string& text)
{
    // Example: 'X-Token: a b' passes, while ':v' (no name), 'X Token: v' (space in the name) and
    // anything holding CR or LF are refused. The value after the colon is not checked here.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 ||
        text.find_first_of("\r\n") != std::string::npos)
        return false;
    return std::all_of(text.begin(), text.begin() + colon, [](char c) {
        return c != ' ' && !IsControlByte(c) && IsAsciiByte(c);
    });
}

// A header value may not carry a line break or another control byte into the request.
bool IsHeaderValue(const std::string& value)
{
    // Tab is the one control byte let through, as HTTP header values may hold it.
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return IsControlByte(c) && c != '\t'; });
}

// 1 to kMostConnectionsPerServer, or 0 when the text is not such a number.
int ConnectionCount(const char* text)
{
    char* end = nullptr;
    // strtol takes leading spaces and a sign, so ' 8' and '+8' give 8, while '', '8x', '0' and
    // '65' give 0.
    const long count = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || count < 1 || count > kMostConnectionsPerServer)
        return 0;
    return static_cast<int>(count);
}

std::string BadValue(const char* option, const std::string& value)
{
    return "bad value '" + value + "' for option '" + option + "'";
}

// Success when the value was taken, else why not.
TResult<void> Accepted(bool taken, std::string why)
{
    if (taken)
        return {};
    return Failed(std::move(why));
}

// Reads one option's value into parsed, or gives why it is refused.
TResult<void> TakeSetting(int seen, const std::string& value, TCliArgs& parsed)
{
    switch (seen) {
    case 'T':
        // The timeout must be above zero, while --wait below accepts 0.
        return Accepted(ReadSeconds(value, parsed.TimeoutMs) && parsed.TimeoutMs > 0,
                        BadValue("--timeout", value));
    case 't':
        return Accepted(ReadWholeNumber(value, 1, kMaxTries, parsed.Requests.Attempts),
                        BadValue("--tries", value));
    case 'w':
        return Accepted(ReadSeconds(value, parsed.Requests.WaitMs), BadValue("--wait", value));
    case kHeaderOption:
        if (!IsHeaderLine(value))
            return Failed(BadValue("--header", value));
        // Each --header adds one line, kept in the order given.
        parsed.Requests.Headers.push_back(value);
        return {};
    case kLoadCookiesOption:
        // Stored before the check; on refusal the whole parse fails, so the stored value is never
        // used.
        parsed.Requests.CookieFile = value;
        return Accepted(!value.empty(), BadValue("--load-cookies", value));
    case kLimitRateOption:
        return Accepted(ReadBytes(value, parsed.Requests.BytesPerSecond),
                        BadValue("--limit-rate", value));
    case kMinSizeOption:
        return Accepted(ReadSize(value, parsed.Keep), BadValue("--min-size", value));
    case kMinBytesOption:
        return Accepted(ReadBytes(value, parsed.Keep.MinBytes), BadValue("--min-bytes", value));
    case kTypeOption:
        return ReadFormats(value, parsed.Keep.Formats);
    case kReportOption:
        parsed.ReportFile = value;
        return Accepted(!value.empty(), BadValue("--report", value));
    case 'U':
        parsed.UserAgent = value;
        return Accepted(IsHeaderValue(value) && !value.empty(),
                        "the user agent must be one line of text");
    case kRenderTimeOption:
        // At least one second: '1' passes and '0.5' is refused.
        return Accepted(ReadSeconds(value, parsed.RenderTimeMs) && parsed.RenderTimeMs >= 1000,
                        BadValue("--render-time", value));
    case kRenderScreensOption:
        return Accepted(ReadWholeNumber(value, 1, kMostRenderScreens, parsed.RenderScreens),
                        BadValue("--render-screens", value));
    case kFullSizeOption:
        if (value != "on" && value != "off")
            return Failed(BadValue("--full-size", value) + ": on or off");
        // Only the exact words on and off are taken; 'On' or 'yes' is refused above.
        parsed.FullSize = value == "on";
        return {};
    case kProfileOption:
        parsed.RenderProfile = value;
        return Accepted(!value.empty(), BadValue("--profile", value));
    case kRefererOption:
        parsed.Referer = value;
        return Accepted(IsHeaderValue(value), "the referer must be one line of text");
    case 'j':
        // 0 doubles as the refusal mark, and ApplyRequestOptions reads 0 as not given.
        parsed.MaxConnectionsPerServer = ConnectionCount(value.c_str());
        return Accepted(parsed.MaxConnectionsPerServer != 0,
                        "connections per server must be a number from 1 to " +
                            std::to_string(kMostConnectionsPerServer));
    }
    // Any code handled neither here nor among the flags of TakeOption ends here.
    return Failed("unknown option");
}

// The message for what getopt_long could not read.
std::string OptionRefusal(int seen, char** argv)
{
    // This is the argument getopt_long was reading when it refused, e.g. '--tries' when it comes
    // last and lacks its value.
    const std::string whole = argv[optind - 1];
    if (seen == ':')
        return "option '" + whole + "' needs a value";
    // A long option (always a whole argument) leaves optopt 0 when unknown and sets it to
    // its value when given a value it does not take.
    if (optopt == 0)
        return "unknown option '" + whole + "'";
    // A code of 256 or more, or a flag letter, means a value was given to an option without one,
    // as in '--quiet=1'. Any other letter is an unknown short option such as '-z'.
    if (optopt >= 256 || std::strchr(kOptionsWithoutValue, optopt) != nullptr)
        return "option '" + whole + "' takes no value";
    return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
}

// Reads one option into parsed, or gives why it is refused.
TResult<void> TakeOption(int seen, char** argv, TCliArgs& parsed, bool& help, bool& version)
{
    switch (seen) {
    case 'h':
        help = true;
        return {};
    case 'V':
        version = true;
        return {};
    case 'q':
        parsed.Quiet = true;
        return {};
    case 'o':
        // A second -o is refused here; a positional folder after -o is refused in TakePositionals.
        if (parsed.HasFolder)
            return Failed("the folder is given twice");
        if (LooksLikeAddress(optarg))
            return Failed("'" + std::string(optarg) + "' is an address, not a folder");
        parsed.Folder = optarg;
        parsed.HasFolder = true;
        return {};
    case 'i':
        if (!parsed.InputFile.empty())
            return Failed("the list of addresses is given twice");
        parsed.InputFile = optarg;
        // An empty list name such as -i '' is refused.
        return Accepted(!parsed.InputFile.empty(), BadValue("--input-file", ""));
    case kNoClobberOption:
        parsed.NoClobber = true;
        return {};
    case kKeepTinyOption:
        parsed.Keep.SkipTiny = false;
        return {};
    case kNoLinkedOption:
        parsed.NoLinked = true;
        return {};
    case kKeepThumbnailsOption:
        parsed.KeepThumbnails = true;
        return {};
    case 'g':
        parsed.GetUrls = true;
        return {};
    case kRenderOption:
        parsed.Render = true;
        return {};
    case ':':
    case '?':
        return Failed(OptionRefusal(seen, argv));
    default:
        // Every code that reaches here was declared with a required argument, so optarg is set.
        return TakeSetting(seen, optarg, parsed);
    }
}

// URL... [FOLDER]: the first is always an address (unless a list gives the addresses); a
// later one is the folder only when it is the last and does not look like an address.
TResult<void> TakePositionals(const std::vector<std::string>& positional, TCliArgs& parsed)
{
    for (size_t i = 0; i < positional.size(); ++i) {
        const std::string& argument = positional[i];
        if ((i == 0 && parsed.InputFile.empty()) || LooksLikeAddress(argument)) {
            parsed.Urls.push_back(argument);
        } else if (i + 1 < positional.size()) {
            return Failed("too many arguments");
        } else if (parsed.HasFolder) {
            return Failed("the folder is given twice");
        } else {
            parsed.Folder = argument;
            parsed.HasFolder = true;
        }
    }
    return {};
}

}  // namespace

bool LooksLikeAddress(const std::string& text)
{
    // Trimmed first, so spaces around a pasted address do not hide its scheme.
    const std::string trimmed = Trimmed(text);
    // A share text holds its address after words of its own.
    return SchemeMark(trimmed) != std::string::npos
           || FindWebScheme(trimmed) != std::string::npos;
}

std::vector<std::string> AddressesOfList(const std::string& text)
{
    std::vector<std::string> addresses;
    size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline still counts, as end falls back to the text's size.
        // Example: 'a\n\n# b\nc' gives a and c.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        if (!line.empty() && line[0] != '#')
            addresses.push_back(line);
        at = end + 1;
    }
    return addresses;
}

TResult<TCliArgs> ParseCliArgs(const std::vector<std::string>& args)
{
    // getopt_long skips argv[0], so a program name goes first. argv points into texts, which must
    // live until the parse ends, and it ends with a null pointer as a real argv does.
    std::vector<std::string> texts{"imgarner-cli"};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    TCliArgs parsed;
    // Defaults are set before the options so that --keep-tiny can turn SkipTiny off.
    parsed.Keep.SkipTiny = true;
    parsed.Keep.SkipRepeats = true;
    bool help = false;
    bool version = false;
    // optind 0 makes getopt_long start afresh, so the parser can be called more than once.
    optind = 0;
    // getopt_long prints nothing itself, so every message comes from OptionRefusal.
    opterr = 0;
    for (int seen; (seen = getopt_long(argc, argv.data(), kShortOptions, kLongOptions,
                                       nullptr)) != -1;) {
        const TResult<void> taken = TakeOption(seen, argv.data(), parsed, help, version);
        if (!taken)
            return Unexpected(taken.Error());
    }
    // Help and version win over missing addresses, and help wins over version. Every option given
    // must still be valid, as the loop stops at the first refusal.
    if (help || version) {
        parsed.Action = help ? TCliArgs::TAction::Help : TCliArgs::TAction::Version;
        return parsed;
    }
    // GNU getopt_long moves the non-options behind the options, so they start at optind; end() - 1
    // leaves out the null pointer.
    const std::vector<std::string> positional(argv.begin() + optind, argv.end() - 1);
    // Neither an address nor a list file was given.
    if (positional.empty() && parsed.InputFile.empty())
        return Failed("no address");
    if (const TResult<void> taken = TakePositionals(positional, parsed); !taken)
        return Unexpected(taken.Error());
    parsed.Action = TCliArgs::TAction::Collect;
    return parsed;
}

void ApplyRequestOptions(const TCliArgs& args, TSettings& settings)
{
    // An empty user agent keeps the settings' own. The referer is copied even when empty, so an
    // empty one clears it.
    if (!args.UserAgent.empty())
        settings.UserAgent = args.UserAgent;
    settings.Referer = args.Referer;
    if (args.MaxConnectionsPerServer > 0)
        settings.Download.MaxConnectionsPerServer = args.MaxConnectionsPerServer;
    // Copied whether set or not, so without --render rendering is off whatever the settings held.
    settings.Render.Enabled = args.Render;
    if (args.RenderTimeMs > 0)
        settings.Render.TimeLimitMs = args.RenderTimeMs;
    if (args.RenderScreens > 0)
        settings.Render.MaxScreens = args.RenderScreens;
    // The helper runs elsewhere than the shell that named the folder.
    if (!args.RenderProfile.empty())
        settings.Render.Profile = std::filesystem::absolute(args.RenderProfile).string();
}

std::string VersionText()
{
    return std::string("imgarner-cli ") + IMGARNER_VERSION + "\n";
}

std::string UsageText()
{
    return "Usage: imgarner-cli [OPTION]... URL... [FOLDER]\n"
           "Try 'imgarner-cli --help' for more information.\n";
}

std::string HelpText()
{
    // Every entry of kLongOptions is described here, so a new option needs its line in this text
    // too.
    return "Usage: imgarner-cli [OPTION]... URL... [FOLDER]\n"
           "\n"
           "Collects the pictures of the web page at URL into FOLDER: every picture the page\n"
           "references is downloaded, and FOLDER/piclist.txt lists what was started. Item\n"
           "pages of the marketplace and its mall get two item folders inside FOLDER. With\n"
           "several pages (several URLs or -i), each page gets a folder of its own in FOLDER,\n"
           "named after its host and path.\n"
           "\n"
           "Arguments:\n"
           "  URL     a page address, starting with http:// or https://\n"
           "  FOLDER  where the pictures go, made with its parents when missing; a relative\n"
           "          folder is taken from the current folder. Default: a new folder named\n"
           "          after the time in the current folder, e.g. ./20240131235959. An\n"
           "          argument that looks like an address (scheme://...) is never FOLDER.\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir=DIR    put the pictures into DIR (in place of FOLDER)\n"
           "  -i, --input-file=FILE   read addresses from FILE, one a line ('#' starts a\n"
           "                          comment; '-' reads standard input)\n"
           "      --no-clobber        do not fetch a picture whose file already exists\n"
           "      --no-linked         leave out the pictures a page only links to (<a href>\n"
           "                          to a picture file) or names for sharing (og:image,\n"
           "                          twitter:image)\n"
           "      --full-size=on|off  save the largest version of each picture that its\n"
           "                          server's address forms name (default on; the address\n"
           "                          the page shows when no larger one answers)\n"
           "      --keep-thumbnails   save every size a page names, as it names it\n"
           "  -g, --get-urls          print the addresses that would be saved, one a line,\n"
           "                          and save nothing\n"
           "  -U, --user-agent=TEXT   send TEXT as User-Agent (default: a desktop browser's)\n"
           "      --referer=URL       send URL as Referer; 'page' sends the page's address\n"
           "                          with the pictures' requests\n"
           "  -j, --max-connections-per-server=N\n"
           "                          at most N connections to one server (default 8; over\n"
           "                          HTTP/2 one or two connections carry more at once)\n"
           "  -T, --timeout=SECONDS   give up a connection or a read after SECONDS\n"
           "  -t, --tries=N           try a picture N times (default 3)\n"
           "  -w, --wait=SECONDS      wait SECONDS between two requests to one server\n"
           "      --limit-rate=RATE   at most RATE bytes a second in all (k and M suffixes)\n"
           "      --header=LINE       send LINE ('NAME: VALUE') with every request; repeatable\n"
           "      --load-cookies=FILE  send the cookies of FILE (Netscape cookies.txt)\n"
           "      --min-size=WxH      skip pictures narrower than W or lower than H pixels\n"
           "      --min-bytes=N       skip pictures smaller than N bytes (k and M suffixes)\n"
           "      --type=LIST         keep only these formats: jpg,png,gif,webp,avif,...\n"
           "      --keep-tiny         keep 1x1 and 2x2 pictures (tracking pixels) too\n"
           "      --render            run the page's script in a web engine first, scroll it\n"
           "                          to its end and collect what it shows (needs the window's\n"
           "                          package, which brings imgarner-render)\n"
           "      --render-time=SECONDS  give a page's script at most SECONDS (default 60)\n"
           "      --render-screens=N  scroll at most N screens down (default 200)\n"
           "      --profile=DIR       render item pages in the window's login profile DIR\n"
           "                          (~/.local/share/Imgarner/login after 登录淘宝…)\n"
           "      --report=FILE       write one JSON line per picture and a summary to FILE\n"
           "                          ('-' for standard output, which then holds no log)\n"
           "  -q, --quiet             print no log and no progress, only messages, failed\n"
           "                          pictures and the count\n"
           "  -h, --help              show this text and exit\n"
           "  -V, --version           show the version and exit\n"
           "\n"
           "Pictures of the same bytes are saved once; a picture whose file is already there\n"
           "with the same bytes is left as it is. Each skipped picture is logged with why.\n"
           "\n"
           "The log goes to standard output, one time-stamped line per step; when standard\n"
           "output closes, the log stops and the collection goes on. Messages, the progress\n"
           "(on a terminal) and the closing count go to standard error. Ctrl-C (or SIGTERM)\n"
           "stops at once: the transfers and waits under way end, their unfinished files are\n"
           "removed, the lists are written and the count is printed.\n"
           "\n"
           "Exit status:\n"
           "    0  every picture that was started has been saved or skipped\n"
           "    1  a picture could not be saved\n"
           "    2  bad arguments, a bad URL, or FOLDER could not be made; nothing was started\n"
           "    3  a page or an item description could not be read\n"
           "  130  interrupted by Ctrl-C (SIGINT); 143 by SIGTERM\n";
}

std::string DefaultFolder(const std::string& currentFolder)
{
    // Example: '/home/u' gives '/home/u/' plus the stamp, '/' gives '/' plus the stamp, and an
    // empty folder gives the bare stamp, a relative name.
    if (currentFolder.empty() || currentFolder.back() == '/')
        return currentFolder + TimeStamp();
    return currentFolder + "/" + TimeStamp();
}
