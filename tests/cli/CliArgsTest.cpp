// Option parsing, in-process: what each command line asks for.
#include "cli/CliArgs.h"
#include "cli/CliInput.h"

#include <gtest/gtest.h>

namespace {

using TAction = TCliArgs::TAction;

TEST(CliArgs, ReadsOptionsAndArgumentsAnywhereBeforeTheEnd)
{
    struct TCase {
        std::vector<std::string> args;
        TAction action;
        std::string url;
        std::string folder;  // "-" when none is given
        bool quiet;
        bool noClobber;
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
        {{"--bogus", "--help"}, TAction::Usage, "", "-", false, false, "unknown option '--bogus'"},
        {{"--version"}, TAction::Version, "", "-", false, false, ""},
        {{"-V", "-h"}, TAction::Help, "", "-", false, false, ""},
        {{}, TAction::Usage, "", "-", false, false, "no address"},
        {{"-q"}, TAction::Usage, "", "-", true, false, "no address"},
        {{"a", "b", "c"}, TAction::Usage, "", "-", false, false, "too many arguments"},
        {{"-x", "http://a/"}, TAction::Usage, "", "-", false, false, "unknown option '-x'"},
        {{"--no-clobber=yes", "a"}, TAction::Usage, "", "-", false, false,
         "option '--no-clobber=yes' takes no value"},
        {{"http://a/", "--help=me"}, TAction::Usage, "", "-", false, false,
         "option '--help=me' takes no value"},
        {{"--quiet", "-qxq", "http://a/"}, TAction::Usage, "", "-", true, false,
         "unknown option '-x'"},
        {{"http://a/", "-o"}, TAction::Usage, "", "-", false, false, "option '-o' needs a value"},
        {{"http://a/", "--output-dir"}, TAction::Usage, "", "-", false, false,
         "option '--output-dir' needs a value"},
        {{"-o", "a", "http://a/", "b"}, TAction::Usage, "", "-", false, false,
         "the folder is given twice"},
        {{"-o", "a", "-o", "b", "http://a/"}, TAction::Usage, "", "-", false, false,
         "the folder is given twice"},
    };
    for (const TCase& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += "[" + arg + "]";
        const TCliArgs parsed = ParseCliArgs(c.args);
        EXPECT_EQ(parsed.Action, c.action) << line;
        EXPECT_EQ(parsed.Error, c.error) << line;
        if (c.action != TAction::Collect)
            continue;
        EXPECT_EQ(parsed.Url, c.url) << line;
        EXPECT_EQ(parsed.HasFolder ? parsed.Folder : "-", c.folder) << line;
        EXPECT_EQ(parsed.Quiet, c.quiet) << line;
        EXPECT_EQ(parsed.NoClobber, c.noClobber) << line;
    }
}

// What the requests say and how many connections one server gets, over the build's settings.
TEST(CliArgs, RequestOptionsSetTheirSettings)
{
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
        SCOPED_TRACE(c.args.front());
        const TCliArgs parsed = ParseCliArgs(c.args);
        EXPECT_EQ(parsed.Error, c.error);
        if (!c.error.empty())
            continue;
        TSettings settings = build;
        ApplyRequestOptions(parsed, settings);
        EXPECT_EQ(settings.UserAgent, c.userAgent);
        EXPECT_EQ(settings.Referer, c.referer);
        EXPECT_EQ(settings.Download.MaxConnectionsPerServer, c.connections);
    }
}

TEST(CliArgs, VersionComesFromTheBuild)
{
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
        {"see http://a/p.html", "", "only http:// and https:// addresses"},
        {"http:/a/p.html", "", "only http:// and https:// addresses"},
    };
    for (const TCase& c : cases) {
        const TCheckedUrl checked = CheckUrl(c.text);
        EXPECT_EQ(checked.Url, c.url) << c.text;
        EXPECT_EQ(checked.Error, c.error) << c.text;
    }
}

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
