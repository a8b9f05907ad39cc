#include "cli/CliSettings.h"
#include "TestRun.h"

// The command line the tests run: the tests' short waits, so that runs with failing
// pictures end quickly.
TSettings CliSettings()
{
    return FastTestSettings();
}
