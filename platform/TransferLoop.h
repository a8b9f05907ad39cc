#pragma once

#include <curl/curl.h>

#include <functional>

// Runs a prepared easy handle to its end on the process's one libcurl multi handle, so
// clients on every thread share its connections: kept-alive ones between requests, and
// HTTP/2 ones at once. Blocks the calling thread meanwhile; libcurl calls the handle's
// callbacks on the loop's own thread. serve, when given, runs on the calling thread each
// time a callback asks for it with WakeTransferOwner; what it throws is thrown once the
// transfer has ended. CURLE_FAILED_INIT when the loop cannot be started.
CURLcode PerformTransfer(CURL* easy, const std::function<void()>& serve = {});

// From a callback of a running transfer: its owner runs its serve function soon.
void WakeTransferOwner(CURL* easy);

// From the owner's serve function: a transfer whose write callback paused it goes on.
void ResumeTransfer(CURL* easy);
