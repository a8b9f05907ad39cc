/*
 * Polls, kills and reaps a spawned child by pid. KillGroup signals the child's whole process
 * group, whose id is the child's pid.
 */
#include "platform/ChildReap.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

bool ReapIfEnded(pid_t pid, TChildExit& exit)
{
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // A return of 0 means the child is still running. Any wait error other than EINTR counts as
    // ended, with the zero status read as exit 0.
    if (ended != pid && !(ended < 0 && errno != EINTR))
        return false;
    exit.Exited = WIFEXITED(status);
    if (exit.Exited)
        exit.Status = WEXITSTATUS(status);
    else
        exit.Status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

void KillAndReap(pid_t pid)
{
    KillGroup(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void KillGroup(pid_t pid)
{
    // A negative pid targets the process group with that id.
    kill(-pid, SIGKILL);
}
