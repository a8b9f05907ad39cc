#pragma once

#include "engine/Settings.h"

// The settings the command line runs with: the build's own.
TSettings CliSettings();
