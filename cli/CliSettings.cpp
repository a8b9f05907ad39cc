#include "CliSettings.h"

#include <cstdlib>
#include <cstring>

TSettings CliSettings()
{
    TSettings settings = TSettings::FromBuild();
    const char* fast = std::getenv("IMGARNER_TEST_FAST_WAITS");
    if (fast != nullptr && std::strcmp(fast, "1") == 0) {
        TTimings& timings = settings.Timings;
        timings.BlankTaskWaitMs = 10;
        timings.RetryPauseMs = 20;
        timings.ReportDelayMs = 10;
    }
    return settings;
}
