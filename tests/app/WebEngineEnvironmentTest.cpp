#include "app/WebEngineEnvironment.h"

#include <gtest/gtest.h>

namespace {

const std::string kQuiet =
    "--disable-gpu --disable-background-networking --disable-component-update"
    " --disable-domain-reliability --no-pings";

TEST(WebEngineEnvironment, AddsMissingFlagsAndTheSandboxSwitchOnlyForRoot)
{
    struct TCase {
        std::string existing;
        bool root;
        std::string flags;
    };
    const std::vector<TCase> cases = {
        {"", false, kQuiet},
        {"", true, kQuiet + " --no-sandbox"},
        {"--lang=de", false, "--lang=de " + kQuiet},
        {"--no-sandbox --disable-gpu", true,
         "--no-sandbox --disable-gpu --disable-background-networking"
         " --disable-component-update --disable-domain-reliability --no-pings"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.existing + (c.root ? " as root" : ""));
        EXPECT_EQ(WebEngineFlags(c.existing, c.root), c.flags);
    }
}

}  // namespace
