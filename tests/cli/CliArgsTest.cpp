// Option parsing, in-process: what each command line asks for.
#include "cli/CliArgs.h"
#include "cli/CliInput.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TAction = TCliArgs::TAction;

// What a parse asks for; none when it refused the arguments.
const std::optional<TAction> kRefused;

// Turns a parse into the action it asks for, or into kRefused (an empty optional) when the parse
// failed, so the tables can hold a refused case as one more action value.
std::optional<TAction> ActionOf(const TResult<TCliArgs>& parsed)
{
    return parsed ? std::optional<TAction>(parsed.Value().Action) : kRefused;
}

// Gives an empty text on success and the reason on failure, so a case whose expected error is ""
// also checks that the parse succeeded.
std::string ErrorOf(const TResult<TCliArgs>& parsed)
{
    return parsed ? "" : parsed.Error().reason;
}

// The table shows that an unknown option is refused even when --help follows it. "-h" after an
// address still asks for help, and "-V -h" gives Help. A bare "--" ends option reading, so {"--",
// "-o", "x"} collects the address "-o" into the folder "x".
TEST(CliArgs, ReadsOptionsAndArgumentsAnywhereBeforeTheEnd)
{
    struct TCase {
        std::vector<std::string> args;
        std::optional<TAction> action;
        std::string url;
        std::string folder;  // "-" when none is given
        bool quiet;
        bool noClobber;
        // The reason a refused parse gives; empty for every case that parses.
        std::string error;
    } cases[] = {
        {{"http://a/"}, TAction::Collect, "http://a/", "-", false, false, ""},
        {{"http://a/", "out"}, TAction::Collect, "http://a/", "out", false, false, ""},
        {{"-o", "out", "http://a/"}, TAction::Collect, "http://a/", "out", false, false, ""},
        {{"http://a/", "--output-dir=out"}, TAction::Collect, "http://a/", "out", false, false,
         ""},
        {{"--output-dir", "", "http://a/"}, TAction::Collect, "http://a/", "", false, false, ""},
        {{"-qo", "out", "http://a/"}, TAction::Collect, "http://a/", "out", true, false, ""},
        {{"http://a/", "--quiet", "--no-clobber"}, TAction::Collect, "http://a/", "-", true, true,
         ""},
        {{"--", "-o", "x"}, TAction::Collect, "-o", "x", false, false, ""},
        {{"-q", "--", "http://a/", "--help"}, TAction::Collect, "http://a/", "--help", true, false,
         ""},
        {{"http://a/", "-h"}, TAction::Help, "", "-", false, false, ""},
        {{"--bogus", "--help"}, kRefused, "", "-", false, false, "unknown option '--bogus'"},
        {{"--version"}, TAction::Version, "", "-", false, false, ""},
        {{"-V", "-h"}, TAction::Help, "", "-", false, false, ""},
        {{}, kRefused, "", "-", false, false, "no address"},
        {{"-q"}, kRefused, "", "-", true, false, "no address"},
        {{"a", "b", "c"}, kRefused, "", "-", false, false, "too many arguments"},
        {{"-x", "http://a/"}, kRefused, "", "-", false, false, "unknown option '-x'"},
        {{"--no-clobber=yes", "a"}, kRefused, "", "-", false, false,
         "option '--no-clobber=yes' takes no value"},
        {{"http://a/", "--help=me"}, kRefused, "", "-", false, false,
         "option '--help=me' takes no value"},
        {{"--quiet", "-qxq", "http://a/"}, kRefused, "", "-", true, false,
         "unknown option '-x'"},
        {{"http://a/", "-o"}, kRefused, "", "-", false, false, "option '-o' needs a value"},
        {{"http://a/", "--output-dir"}, kRefused, "", "-", false, false,
         "option '--output-dir' needs a value"},
        {{"-o", "a", "http://a/", "b"}, kRefused, "", "-", false, false,
         "the folder is given twice"},
        {{"-o", "a", "-o", "b", "http://a/"}, kRefused, "", "-", false, false,
         "the folder is given twice"},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += "[" + arg + "]";
        const TResult<TCliArgs> result = ParseCliArgs(c.args);
        EXPECT_EQ(ActionOf(result), c.action) << line;
        EXPECT_EQ(ErrorOf(result), c.error) << line;
        // Only a Collect result has an address and a folder to check. Help, Version and a refused
        // parse (an empty optional is never equal to Collect) all skip them.
        if (c.action != TAction::Collect)
            continue;
        const TCliArgs& parsed = result.Value();
        // Every Collect case in this table names exactly one address.
        EXPECT_EQ(parsed.Urls, std::vector<std::string>{c.url}) << line;
        // A missing folder is shown as "-" so that it differs from a folder given as empty text,
        // as in the "--output-dir" "" case.
        EXPECT_EQ(parsed.HasFolder ? parsed.Folder : "-", c.folder) << line;
        EXPECT_EQ(parsed.Quiet, c.quiet) << line;
        EXPECT_EQ(parsed.NoClobber, c.noClobber) << line;
    }
}

// Several pages, a list, and the trap of an address taken for the folder.
TEST(CliArgs, TakesEveryAddressAsAnAddress)
{
    struct TCase {
        std::vector<std::string> args;
        std::vector<std::string> urls;
        std::string folder;  // "-" when none is given
        // The reason for a refusal; empty when the arguments are taken.
        std::string error;
    } cases[] = {
        {{"http://a/", "https://b/"}, {"http://a/", "https://b/"}, "-", ""},
        {{"http://a/", "HTTP://b/", "out"}, {"http://a/", "HTTP://b/"}, "out", ""},
        {{"http://a/", "ftp://b/"}, {"http://a/", "ftp://b/"}, "-", ""},
        {{"-i", "list.txt"}, {}, "-", ""},
        {{"-i", "-", "http://a/", "out"}, {"http://a/"}, "out", ""},
        {{"-i", "-", "out"}, {}, "out", ""},
        {{"http://a/", "out", "http://b/"}, {}, "-", "too many arguments"},
        {{"-o", "http://b/", "http://a/"}, {}, "-", "'http://b/' is an address, not a folder"},
        {{"-o", "out", "http://a/", "http://b/"}, {"http://a/", "http://b/"}, "out", ""},
        {{"-i", "a", "-i", "b"}, {}, "-", "the list of addresses is given twice"},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += "[" + arg + "]";
        const TResult<TCliArgs> result = ParseCliArgs(c.args);
        EXPECT_EQ(ErrorOf(result), c.error) << line;
        // A refused parse is compared as a default TCliArgs, so its expected addresses are {} and
        // its folder is "-". "-i list.txt" also leaves Urls empty, because parsing does not read
        // the list itself.
        const TCliArgs parsed = result.ValueOr(TCliArgs());
        EXPECT_EQ(parsed.Urls, c.urls) << line;
        EXPECT_EQ(parsed.HasFolder ? parsed.Folder : "-", c.folder) << line;
    }
    EXPECT_EQ(AddressesOfList("http://a/\n  # a note\n\n\thttp://b/ \r\n#http://c/\nhttp://d/"),
              (std::vector<std::string>{"http://a/", "http://b/", "http://d/"}));
}

TEST(CliArgs, ReadsSettingsAndRefusesBadValues)
{
    // Options are given in both the spaced and the "=" form, short and long, so every kind of
    // value reading is exercised in one parse.
    const TResult<TCliArgs> result = ParseCliArgs(
        {"-T", "2.5", "--tries=5", "-w", "0.25", "--header", "X-A: 1", "--header=X-B: two",
         "--load-cookies", "c.txt", "--limit-rate=1.5M", "--min-size", "100x50",
         "--min-bytes=2k", "--type", "JPEG,png,webp", "--keep-tiny", "--report", "-",
         "http://a/"});
    ASSERT_EQ(ActionOf(result), TAction::Collect) << ErrorOf(result);
    const TCliArgs& parsed = result.Value();
    // Seconds are read as a fraction: 2.5 s gives 2500 ms.
    EXPECT_EQ(parsed.TimeoutMs, 2500);
    EXPECT_EQ(parsed.Requests.Attempts, 5);
    EXPECT_EQ(parsed.Requests.WaitMs, 250);
    // A repeated --header appends in the order given; both spellings count.
    EXPECT_EQ(parsed.Requests.Headers, (std::vector<std::string>{"X-A: 1", "X-B: two"}));
    EXPECT_EQ(parsed.Requests.CookieFile, "c.txt");
    // "1.5M" is 1.5 × 1048576 = 1572864 bytes per second, so M is a binary megabyte. Likewise "2k"
    // below gives 2048.
    EXPECT_EQ(parsed.Requests.BytesPerSecond, 1572864);
    EXPECT_EQ(parsed.Keep.MinWidth, 100);
    EXPECT_EQ(parsed.Keep.MinHeight, 50);
    EXPECT_EQ(parsed.Keep.MinBytes, 2048);
    // Types are lower-cased and "JPEG" is stored as "jpg".
    EXPECT_EQ(parsed.Keep.Formats, (std::vector<std::string>{"jpg", "png", "webp"}));
    EXPECT_FALSE(parsed.Keep.SkipTiny);
    // Nothing in the arguments turns SkipRepeats on, so it is on by default.
    EXPECT_TRUE(parsed.Keep.SkipRepeats);
    EXPECT_EQ(parsed.ReportFile, "-");
    // --keep-tiny above turned SkipTiny off; without it SkipTiny is on.
    EXPECT_TRUE(ParseCliArgs({"http://a/"}).Value().Keep.SkipTiny);
    const TCliArgs plain = ParseCliArgs({"http://a/"}).Value();
    // Defaults: full-size pictures on, thumbnails not kept, no list-only mode.
    EXPECT_TRUE(plain.FullSize);
    EXPECT_FALSE(plain.KeepThumbnails);
    EXPECT_FALSE(plain.GetUrls);
    const TResult<TCliArgs> sized =
        ParseCliArgs({"--full-size=off", "--keep-thumbnails", "-g", "http://a/"});
    ASSERT_EQ(ActionOf(sized), TAction::Collect) << ErrorOf(sized);
    const TCliArgs& sizes = sized.Value();
    EXPECT_FALSE(sizes.FullSize);
    EXPECT_TRUE(sizes.KeepThumbnails);
    EXPECT_TRUE(sizes.GetUrls);
    // --full-size also takes its value as the next argument.
    EXPECT_TRUE(ParseCliArgs({"--get-urls", "--full-size", "on", "http://a/"}).Value().FullSize);

    struct TCase {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"-T", "0"}, "bad value '0' for option '--timeout'"},
        {{"-T", "-1"}, "bad value '-1' for option '--timeout'"},
        {{"-t", "0"}, "bad value '0' for option '--tries'"},
        {{"--tries=x"}, "bad value 'x' for option '--tries'"},
        {{"-w", "1s"}, "bad value '1s' for option '--wait'"},
        {{"--header", "NoColon"}, "bad value 'NoColon' for option '--header'"},
        {{"--header", "X: a\r\nY: b"}, "bad value 'X: a\r\nY: b' for option '--header'"},
        {{"--limit-rate=10G"}, "bad value '10G' for option '--limit-rate'"},
        {{"--min-size=100"}, "bad value '100' for option '--min-size'"},
        {{"--type=jpg,exe"}, "unknown type 'exe'"},
        {{"--full-size=yes"}, "bad value 'yes' for option '--full-size': on or off"},
    };
    // Taken by reference because each case gets an address appended. That way only the bad option
    // can cause the refusal, not "no address". The errors name the long option even when the short
    // one was given, e.g. "-T 0" names '--timeout'.
    for (TCase& c : refused) {
        c.args.push_back("http://a/");
        const TResult<TCliArgs> result = ParseCliArgs(c.args);
        EXPECT_EQ(ActionOf(result), kRefused) << c.error;
        EXPECT_EQ(ErrorOf(result), c.error);
    }
}

// What the requests say and how many connections one server gets, over the build's settings.
TEST(CliArgs, RequestOptionsSetTheirSettings)
{
    // The build's settings are the baseline each case starts from.
    const TSettings build = TSettings::FromBuild();
    const struct {
        std::vector<std::string> args;
        std::string error;
        std::string userAgent;
        std::string referer;
        int connections;
    } cases[] = {
        {{"http://a/"}, "", build.UserAgent, "", build.Download.MaxConnectionsPerServer},
        {{"-U", "Agent/2", "--referer=page", "-j", "3", "http://a/"}, "", "Agent/2", "page", 3},
        {{"--user-agent=A b", "--referer", "http://r/", "--max-connections-per-server=64",
          "http://a/"},
         "", "A b", "http://r/", 64},
        {{"-j", "0", "http://a/"}, "connections per server must be a number from 1 to 64", "", "",
         0},
        {{"-j", "65", "http://a/"}, "connections per server must be a number from 1 to 64", "",
         "", 0},
        {{"-j", "8x", "http://a/"}, "connections per server must be a number from 1 to 64", "",
         "", 0},
        {{"-U", "", "http://a/"}, "the user agent must be one line of text", "", "", 0},
        {{"-U", "A\r\nX-Injected: 1", "http://a/"}, "the user agent must be one line of text",
         "", "", 0},
        {{"--referer=http://r/\nX: 1", "http://a/"}, "the referer must be one line of text", "",
         "", 0},
    };
    for (const auto& c : cases) {
        // Traces each case by its first argument, which differs between the cases.
        SCOPED_TRACE(c.args.front());
        const TResult<TCliArgs> parsed = ParseCliArgs(c.args);
        EXPECT_EQ(ErrorOf(parsed), c.error);
        // A refused parse has no settings to apply.
        if (!c.error.empty())
            continue;
        // Each case works on a fresh copy of the build's settings. With no request option, the
        // user agent and the connection count stay the build's.
        TSettings settings = build;
        ApplyRequestOptions(parsed.Value(), settings);
        EXPECT_EQ(settings.UserAgent, c.userAgent);
        EXPECT_EQ(settings.Referer, c.referer);
        // 64 is accepted while 0, 65 and "8x" are refused, so the range is 1 to 64 inclusive and
        // the whole text must be a number.
        EXPECT_EQ(settings.Download.MaxConnectionsPerServer, c.connections);
    }
}

TEST(CliArgs, VersionComesFromTheBuild)
{
    // The version line is the program name, a space, the build's version, and a newline.
    EXPECT_EQ(VersionText(), std::string("imgarner-cli ") + IMGARNER_VERSION + "\n");
}

TEST(CliInput, AcceptsHttpAndHttpsInAnyCase)
{
    struct TCase {
        std::string text;
        std::string url;
        std::string error;
    } cases[] = {
        {"http://a/p.html", "http://a/p.html", ""},
        {" \tHTTPS://a/p.html \r\n", "https://a/p.html", ""},
        {"HtTp://A/P.html", "http://A/P.html", ""},
        {"", "", "no address"},
        {" \t ", "", "no address"},
        {"http://", "", "only http:// and https:// addresses"},
        {"a/p.html", "", "only http:// and https:// addresses"},
        {"ftp://a/p.html", "", "only http:// and https:// addresses"},
        {"see http://a/p.html", "http://a/p.html", ""},
        {"【淘宝】https://m.tb.cn/h.AbCd?tk=x1 CZ0001 「普洱茶」", "https://m.tb.cn/h.AbCd?tk=x1",
         ""},
        {"https://detail.m.tmall.com/item.htm?id=42&spm=a 看看",
         "https://detail.tmall.com/item.htm?id=42", ""},
        {"words only 「x」", "", "only http:// and https:// addresses"},
        {"http:/a/p.html", "", "only http:// and https:// addresses"},
        {"ftp://a/?u=http://b", "", "only http:// and https:// addresses"},
        {"http://a:port/p.html", "", "only http:// and https:// addresses"},
    };
    for (const TCase& c : cases) {
        const TResult<std::string> checked = CheckUrl(c.text);
        // A refused text yields the empty string here, matching the empty url of its case.
        EXPECT_EQ(checked.ValueOr(std::string()), c.url) << c.text;
        EXPECT_EQ(checked ? "" : checked.Error().reason, c.error) << c.text;
    }
}

// The cases show relative folders joined to the given current folder, with "." and ".." resolved,
// doubled and trailing slashes dropped, and outer spaces trimmed but inner ones kept. "/" stays
// "/" and "." gives the current folder itself.
TEST(CliInput, TakesRelativeFoldersFromTheCurrentFolder)
{
    struct TCase {
        std::string folder;
        std::string absolute;
    } cases[] = {
        {"pictures", "/home/u/pictures"},
        {"./a/b/", "/home/u/a/b"},
        {"../x", "/home/x"},
        {" a b ", "/home/u/a b"},
        {"/srv/p//q/", "/srv/p/q"},
        {"/", "/"},
        {".", "/home/u"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AbsoluteFolder(c.folder, "/home/u"), c.absolute) << c.folder;
}

}  // namespace
