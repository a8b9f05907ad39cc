/*
 * Reads and raises the process's soft limit on open files through getrlimit and setrlimit; a
 * failed call leaves the limit unchanged.
 */
#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <sys/resource.h>

void RaiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWantedOpenFiles)
        return;
    const rlim_t wanted = static_cast<rlim_t>(kWantedOpenFiles);
    // Example: soft 1024 and hard 2048 give 2048; an infinite hard limit gives 4096 directly.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

long SoftOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1L << 20;
    return static_cast<long>(limit.rlim_cur);
}
