#pragma once

typedef void CURLSH;

// The one share handle of the process: DNS answers and TLS sessions that every client
// reuses. Never freed, since a client may use it until the process ends.
CURLSH* ProcessHttpShare();
