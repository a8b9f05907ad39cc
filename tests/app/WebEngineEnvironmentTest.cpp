/*
 * Checks the two strings prepared for the web engine. In the flags, each quiet flag missing from
 * the existing ones is appended after them, and --no-sandbox is added only when running as root.
 * With debugging, the --log-level flag is left off and the logging rules are empty.
 */
#include "app/WebEngineEnvironment.h"

#include <gtest/gtest.h>

namespace {

const std::string kQuiet =
    "--disable-gpu --disable-background-networking --disable-component-update"
    " --disable-domain-reliability --no-pings --log-level=3";

TEST(WebEngineEnvironment, AddsMissingFlagsAndTheSandboxSwitchOnlyForRoot)
{
    struct TCase {
        std::string existing;
        bool root;
        std::string flags;
        bool debugging = false;
    };
    // The fourth case shows that a flag already present is not repeated: --no-sandbox and
    // --disable-gpu stay first, and only the remaining quiet flags follow.
    const std::vector<TCase> cases = {
        {"", false, kQuiet},
        {"", true, kQuiet + " --no-sandbox"},
        {"--lang=de", false, "--lang=de " + kQuiet},
        {"--no-sandbox --disable-gpu", true,
         "--no-sandbox --disable-gpu --disable-background-networking"
         " --disable-component-update --disable-domain-reliability --no-pings"
         " --log-level=3"},
        {"", false,
         "--disable-gpu --disable-background-networking --disable-component-update"
         " --disable-domain-reliability --no-pings", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.existing + (c.root ? " as root" : ""));
        EXPECT_EQ(WebEngineFlags(c.existing, c.root, c.debugging), c.flags);
    }
}

TEST(WebEngineEnvironment, SilencesTheEngineReportUnlessDebugging)
{
    EXPECT_EQ(WebEngineLoggingRules(false),
              "qt.webenginecontext.debug=false;qt.webenginecontext.info=false");
    EXPECT_EQ(WebEngineLoggingRules(true), "");
}

}  // namespace
