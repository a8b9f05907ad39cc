#pragma once

#include <sys/types.h>

// How a child's wait ended, read from its wait status.
struct TChildExit {
    bool Exited = false;  // else killed by a signal
    int Status = 0;       // exit status, or signal number
};

// Whether the child has ended, without waiting; its end goes into exit.
bool ReapIfEnded(pid_t pid, TChildExit& exit);

// Kills the child's whole group and waits for the child itself.
void KillAndReap(pid_t pid);

// Kills what is left of the child's group, once the child itself has been waited for.
void KillGroup(pid_t pid);
