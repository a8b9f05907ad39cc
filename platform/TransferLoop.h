#pragma once

#include <curl/curl.h>

// Runs a prepared easy handle to its end on the process's one libcurl multi handle, so
// clients on every thread share its connections: kept-alive ones between requests, and
// HTTP/2 ones at once. Blocks the calling thread meanwhile; libcurl calls the handle's
// callbacks on the loop's own thread. Falls back to the caller's thread when the loop
// cannot be started.
CURLcode PerformTransfer(CURL* easy);
