#include "cli/CliSettings.h"
#include "TestRun.h"

#include <cstdlib>
#include <sstream>
#include <string>

// The command line the tests run: the tests' short waits, so that runs with failing
// pictures end quickly. Its render helper is the one built beside the tests, or the one
// IMGARNER_TEST_RENDER_HELPER names (empty: none), and a rendered page reaches no host but
// this machine: every other name fails without a look-up, and its requests are refused.
TSettings CliSettings()
{
    TSettings settings = FastTestSettings();
    const char* helper = std::getenv("IMGARNER_TEST_RENDER_HELPER");
    settings.Render.Helper = helper != nullptr ? helper : IMGARNER_RENDER_HELPER;
    settings.Render.HostRules = "MAP * ~NOTFOUND, EXCLUDE 127.0.0.1";
    settings.Render.AllowedHosts = {"127.0.0.1"};
    settings.Render.GraceMs = 5000;
    // "HOST:PORT:127.0.0.1:TO-PORT,...": a test's own servers at outside names, for the
    // engine's requests and the rendered page's alike.
    if (const char* connectTo = std::getenv("IMGARNER_TEST_CONNECT_TO")) {
        std::istringstream entries(connectTo);
        for (std::string entry; std::getline(entries, entry, ',');) {
            if (entry.empty())
                continue;
            settings.ConnectTo.push_back(entry);
            settings.Render.AllowedHosts.push_back(entry.substr(0, entry.find(':')));
        }
    }
    return settings;
}
