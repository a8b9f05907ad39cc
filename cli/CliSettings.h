#pragma once

#include "Settings.h"

// The build's settings; IMGARNER_TEST_FAST_WAITS=1 shortens the pauses between and after
// picture attempts so that tests of failing pictures end quickly.
TSettings CliSettings();
