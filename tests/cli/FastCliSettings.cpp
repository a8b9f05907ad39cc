#include "CliSettings.h"

// The command line the tests run: the pauses around picture attempts are short, so that
// runs with failing pictures end quickly.
TSettings CliSettings()
{
    TSettings settings = TSettings::FromBuild();
    TTimings& timings = settings.Timings;
    timings.BlankTaskWaitMs = 10;
    timings.RetryPauseMs = 20;
    timings.ReportDelayMs = 10;
    return settings;
}
