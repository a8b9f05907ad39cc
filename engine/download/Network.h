#pragma once

#include "engine/download/DownloadScheduler.h"
#include "platform/ThreadGroup.h"
#include "platform/TransferLoop.h"

// What talks to the network: the transfer loop with its shared connections, the download
// scheduler, the reader and notice threads. Made by main (and each test that needs one),
// destroyed after the runs using it: every thread of it is joined then.
class TNetwork {
public:
    TNetwork() = default;
    ~TNetwork()
    {
        // Tasks still in flight are handed back by the loop's end into a stopped scheduler,
        // which frees them; so the scheduler outlives the loop.
        Scheduler.Stop();
    }
    TNetwork(const TNetwork&) = delete;
    TNetwork& operator=(const TNetwork&) = delete;

    // Destroyed last: a reader's request ends when the loop goes, so its thread can end.
    TThreadGroup Threads;
    TDownloadScheduler Scheduler;
    TTransferLoop Loop;
};
