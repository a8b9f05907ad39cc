/*
 * Checks ParseRenderOutput and RenderArguments. ParseRenderOutput reads the helper's text answer:
 * a version header line, then page, screens and picture lines, then a dom line with the markup's
 * byte length followed by exactly that many bytes. Parsing yields a TRenderedPage or an error
 * whose reason text names what was wrong. RenderArguments builds the helper's command line from
 * TSettings; its tests pin the order of options, the host rules made from ConnectTo entries, and
 * which addresses get the cookies and login profile.
 */
#include "engine/page/RenderedPage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RenderedPage, ReadsAWholeAnswerWithItsMarkupMarkedUtf8)
{
    const std::string html = "<html><body><img src=\"a.jpg\">\n\xE4\xB8\xAD</body></html>";
    // The dom count is the markup's size in bytes, so the multibyte text inside is counted by
    // bytes, not characters.
    const std::string out = "imgarner-render 1\npage http://h/p.html\nscreens 7\n"
                            "picture http://h/a.jpg\npicture http://h/b.png?x=1\n"
                            "dom " + std::to_string(html.size()) + "\n" + html;
    const TResult<TRenderedPage> parsed = ParseRenderOutput(out);
    ASSERT_TRUE(parsed) << parsed.Error().reason;
    const TRenderedPage& page = parsed.Value();
    EXPECT_EQ(page.PageUrl, "http://h/p.html");
    EXPECT_EQ(page.Screens, 7);
    EXPECT_EQ(page.Pictures, (std::vector<std::string>{"http://h/a.jpg", "http://h/b.png?x=1"}));
    // The stored markup gains the UTF-8 byte order mark in front, while the announced length
    // covered only the markup itself.
    EXPECT_EQ(page.Html, "\xEF\xBB\xBF" + html);
}

TEST(RenderedPage, RefusesWhatIsNotOneWholeAnswer)
{
    const std::string noHeader = "it does not begin with \"imgarner-render 1\"";
    // Each refusal has one exact reason text. A header of another version counts as no header, and
    // the length must match whether the markup is shorter or longer than announced.
    const struct {
        std::string out;
        std::string why;
    } cases[] = {
        {"", noHeader},
        {"imgarner-render 2\ndom 0\n", noHeader},
        // No DOM: cut short.
        {"imgarner-render 1\npicture http://h/a.jpg\n", "it ends before the markup"},
        {"imgarner-render 1\ndom 10\n<html>", "the markup is 6 bytes, not the 10 it announced"},
        {"imgarner-render 1\ndom 2\n<html>", "the markup is 6 bytes, not the 2 it announced"},
        {"imgarner-render 1\ndom x\n", "the markup's length \"x\" is no number"},
        {"imgarner-render 1\ndom \n", "the markup's length \"\" is no number"},
        // Past what a size can hold: refused, never read as a number.
        {"imgarner-render 1\ndom 99999999999999999999\n",
         "the markup's length \"99999999999999999999\" is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const TResult<TRenderedPage> parsed = ParseRenderOutput(c.out);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.Error().reason, c.why);
    }
}

TEST(RenderedPage, ArgumentsCarryTheLimitsAgentAndNameRules)
{
    TSettings settings;
    settings.Render.Helper = "/usr/libexec/imgarner/imgarner-render";
    // The limit goes out in whole seconds: 2500 ms gives --time=3.
    settings.Render.TimeLimitMs = 2500;
    settings.Render.MaxScreens = 9;
    settings.Render.HostRules = "MAP * ~NOTFOUND";
    settings.Render.AllowedHosts = {"127.0.0.1"};
    settings.UserAgent = "Agent/1";
    settings.ConnectTo = {"shop.test:80:127.0.0.1:8080", "img.test:81:127.0.0.1:",
                          "127.0.0.1::127.0.0.1:", "::127.0.0.1:81", "bad"};

    // The page address comes last, after a "--" argument that follows every option.
    EXPECT_EQ(RenderArguments(settings, "http://shop.test/-page"),
              (std::vector<std::string>{
                  "/usr/libexec/imgarner/imgarner-render", "--time=3", "--screens=9",
                  "--user-agent=Agent/1",
                  "--host-rules=MAP shop.test:80 127.0.0.1:8080, MAP img.test:81 127.0.0.1, "
                  "MAP * ~NOTFOUND",
                  "--allow-host=127.0.0.1", "--", "http://shop.test/-page"}));
}

// The login the engine's requests carry, and the window's login profile, reach item pages.
TEST(RenderedPage, ArgumentsCarryTheCookiesAndTheProfile)
{
    TSettings settings;
    settings.Render.Helper = "imgarner-render";
    settings.Requests.CookieFile = "/home/u/cookies.txt";
    settings.Render.Profile = "/home/u/.local/share/Imgarner/login";
    settings.ItemHost = "item.shop.test";

    const std::vector<std::string> args =
        RenderArguments(settings, "https://item.shop.test/item.htm?id=1");
    const std::vector<std::string> expected = {"--cookies=/home/u/cookies.txt",
                                               "--profile=/home/u/.local/share/Imgarner/login"};
    // std::search asks for the two arguments side by side and in this order, not merely both
    // present.
    EXPECT_TRUE(std::search(args.begin(), args.end(), expected.begin(), expected.end()) !=
                args.end());
    // The host decides, in any letter case; an item host named in another page's address
    // does not carry the login there.
    const auto hasProfile = [&](const std::string& url) {
        const std::vector<std::string> given = RenderArguments(settings, url);
        return std::any_of(given.begin(), given.end(), [](const std::string& arg) {
            return arg.rfind("--profile", 0) == 0;
        });
    };
    EXPECT_TRUE(hasProfile("https://ITEM.Shop.test/item.htm?id=1"));
    // Each address names the item host only in the query, in the path or as the front of a longer
    // host, so none may get the profile.
    for (const char* other : {"https://shop.test/", "http://evil.test/?next=item.shop.test",
                              "http://evil.test/item.shop.test/item.htm",
                              "http://item.shop.test.evil.test/item.htm"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(hasProfile(other));
    }
    // With no cookie file, no argument starting with --cookies appears at all.
    settings.Requests.CookieFile.clear();
    for (const std::string& arg : RenderArguments(settings, "https://shop.test/"))
        EXPECT_NE(arg.rfind("--cookies", 0), 0u) << arg;
}

}  // namespace
