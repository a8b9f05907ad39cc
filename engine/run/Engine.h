#pragma once

#include "engine/run/RunWindow.h"
#include "engine/Settings.h"
#include "platform/UiHandover.h"

// What every run and task of the process shares. The front end owns it and keeps it alive
// while tasks may run.
struct TEngine {
    TSettings Settings;
    IUiHandover& Ui;
    IRunWindow& Window;
};
