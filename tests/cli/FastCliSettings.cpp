#include "cli/CliSettings.h"
#include "TestRun.h"

#include <cstdlib>

// The command line the tests run: the tests' short waits, so that runs with failing
// pictures end quickly. Its render helper is the one built beside the tests, or the one
// IMGARNER_TEST_RENDER_HELPER names (empty: none), and a rendered page reaches no host but
// this machine: every other name fails without a look-up, and its requests are refused.
// IMGARNER_TEST_CONNECT_TO, when set, is one connect entry put before the others.
TSettings CliSettings()
{
    TSettings settings = FastTestSettings();
    const char* helper = std::getenv("IMGARNER_TEST_RENDER_HELPER");
    settings.Render.Helper = helper != nullptr ? helper : IMGARNER_RENDER_HELPER;
    settings.Render.HostRules = "MAP * ~NOTFOUND, EXCLUDE 127.0.0.1";
    settings.Render.AllowedHosts = {"127.0.0.1"};
    settings.Render.GraceMs = 5000;
    // A test that serves real hosts' addresses sends them all to its own server.
    if (const char* connect = std::getenv("IMGARNER_TEST_CONNECT_TO"); connect && *connect)
        settings.ConnectTo.insert(settings.ConnectTo.begin(), connect);
    return settings;
}
