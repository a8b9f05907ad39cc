#pragma once

#include "platform/ChildStreams.h"

#include <string>
#include <sys/types.h>
#include <vector>

// A started child: its process, leader of a group of its own, and the read ends of the
// pipes its standard output and standard error write to.
struct TSpawnedChild {
    pid_t Pid = -1;
    TChildStreams Streams;
};

// Starts argv[0] (a path) with argv, this process's environment, standard input from
// /dev/null and the default handling of the signals this process ignores or blocks;
// false, with the reason, when it does not start.
bool SpawnChild(const std::vector<std::string>& argv, TSpawnedChild& child, std::string& reason);
