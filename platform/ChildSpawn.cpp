/*
 * Starts a program with posix_spawn, sending its standard output and error into two new pipes
 * whose read ends go to child.Streams. Both pipes are close-on-exec, so only the copies duplicated
 * onto descriptors 1 and 2 reach the program. The parent closes its write ends right after the
 * spawn, so reads see end of file once the program and anything it started close theirs. On
 * failure, reason holds a strerror text and every descriptor opened here is closed.
 */
#include "platform/ChildSpawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

// The child's side of its streams and what it starts with: its own group, no inherited
// signal mask, SIGPIPE, SIGINT, SIGTERM and SIGHUP as usual.
class TSpawnSetup {
public:
    TSpawnSetup(int outFd, int errFd)
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&Actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, errFd, STDERR_FILENO);
        posix_spawnattr_init(&Attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
            sigaddset(&defaults, signal);
        // An empty mask, so the child does not inherit signals blocked in this process.
        posix_spawnattr_setsigmask(&Attributes, &none);
        // These signals get their default action back, even when this process ignores them.
        posix_spawnattr_setsigdefault(&Attributes, &defaults);
        // Group 0 makes the child lead a new group whose id equals its pid, which KillGroup relies
        // on.
        posix_spawnattr_setpgroup(&Attributes, 0);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
};

}  // namespace

bool SpawnChild(const std::vector<std::string>& argv, TSpawnedChild& child, std::string& reason)
{
    if (argv.empty()) {
        reason = "no program";
        return false;
    }
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = 0;
    {
        // The setup is destroyed as soon as the spawn returns.
        const TSpawnSetup setup(outPipe[1], errPipe[1]);
        spawned = posix_spawn(&pid, argv[0].c_str(), &setup.Actions, &setup.Attributes,
                              args.data(), environ);
    }
    // The write ends are closed whether or not the spawn succeeded.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        // posix_spawn returns its error number instead of setting errno.
        reason = std::strerror(spawned);
        close(outPipe[0]);
        close(errPipe[0]);
        return false;
    }
    child.Pid = pid;
    child.Streams = {outPipe[0], errPipe[0]};
    return true;
}
