#pragma once

#include <cstdint>

// How picture downloads share a server and the process's resources. Tests shorten them.
struct TDownloadLimits {
    int AttemptTimeLimitMs = 600000;  // a slower body fails the attempt
    int BusyPatienceAnswers = 20;  // busy answers a picture waits through
    int BusyPatienceMs = 600000;  // from its first busy answer
    int RetryAfterCapMs = 60000;
    int BackOffFirstMs = 250;  // a busy server's own back-off, doubling
    int BackOffMaxMs = 8000;
    // Requests in flight to one server (scheme, host, port) over HTTP/1.1, each on its own
    // connection; over HTTP/2 they share one or two.
    int MaxConnectionsPerServer = 8;
};
