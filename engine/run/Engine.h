#pragma once

#include "engine/run/RunWindow.h"
#include "engine/Settings.h"
#include "engine/download/Network.h"
#include "engine/download/SavedBytes.h"
#include "engine/download/RequestPacing.h"
#include "platform/UiHandover.h"

#include <memory>

// What the runs of one process share beyond the settings.
struct TEngineShared {
    TRequestPacing Pacing;
    TByteRate Rate;
    TSavedBytes Saved;
};

// What every run and task of the process shares. The front end owns it and keeps it alive
// while tasks may run; the network outlives it.
struct TEngine {
    TSettings Settings;
    IUiHandover& Ui;
    IRunWindow& Window;
    TNetwork& Network;
    std::shared_ptr<TEngineShared> Shared = std::make_shared<TEngineShared>();
};
