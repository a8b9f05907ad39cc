#pragma once

#include <cstddef>
#include <string>

// The read ends of a child's standard output and standard error; -1 once a stream has
// ended or failed.
struct TChildStreams {
    int OutFd = -1;
    int ErrFd = -1;
};

// Waits up to waitMs for either stream and reads what it offers.
void PumpChildStreams(TChildStreams& streams, std::string& out, std::string& err, int waitMs);

// Reads what the streams hold now, waiting for nothing: a program the child left running
// may hold their other ends open. Stops once out has more than maxOutBytes.
void DrainChildStreams(TChildStreams& streams, std::string& out, std::string& err,
                       size_t maxOutBytes);

void CloseChildStreams(TChildStreams& streams);

// Cuts text to its last bytes once it has grown past twice as many.
void KeepTail(std::string& text, size_t bytes);
