#pragma once

#include "engine/download/DownloadScheduler.h"
#include "platform/ThreadGroup.h"
#include "platform/TransferLoop.h"

#include <atomic>

// What talks to the network: the transfer loop with its shared connections, the download
// scheduler, the reader and notice threads. Made by main (and each test that needs one),
// destroyed after its runs were stopped: every thread of it is joined then.
class TNetwork {
public:
    TNetwork() = default;
    ~TNetwork()
    {
        Stopping = true;
        // Tasks still in flight are handed back by the loop's end into a stopped scheduler,
        // which frees them; so the scheduler outlives the loop.
        Scheduler.Stop();
        // Readers still going start no picture now and may use the scheduler till they end.
        Threads.JoinAll();
    }
    TNetwork(const TNetwork&) = delete;
    TNetwork& operator=(const TNetwork&) = delete;

    // Raised as the network goes: requests of no run (the notice's) watch it.
    std::atomic<bool> Stopping{false};
    // Joined above while the loop still runs: a run's stop ends its reader's request, and
    // Stopping the notice's.
    TThreadGroup Threads;
    TDownloadScheduler Scheduler;
    TTransferLoop Loop;
};
