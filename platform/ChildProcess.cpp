#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// How often the stop flag is looked at while the child is silent.
constexpr int kPollMs = 100;
constexpr size_t kReadBytes = 65536;

using TClock = std::chrono::steady_clock;

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads what fd offers into text; false at its end or a failure (the fd is then closed).
bool ReadSome(int& fd, std::string& text)
{
    char buffer[kReadBytes];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<size_t>(got));
        return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    CloseFd(fd);
    return false;
}

void KeepTail(std::string& text, size_t bytes)
{
    if (text.size() > 2 * bytes)
        text.erase(0, text.size() - bytes);
}

// Pumps both streams for up to waitMs.
void Pump(int& outFd, int& errFd, std::string& out, std::string& err, int waitMs)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (outFd < 0 && errFd < 0) {
        poll(nullptr, 0, waitMs);
        return;
    }
    if (poll(fds, 2, waitMs) <= 0)
        return;
    if (outFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadSome(outFd, out);
    if (errFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadSome(errFd, err);
}

}  // namespace

TChildResult RunChild(const std::vector<std::string>& argv, const TChildLimits& limits)
{
    TChildResult result;
    if (argv.empty()) {
        result.Reason = "no program";
        return result;
    }
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        result.Reason = std::strerror(errno);
        return result;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        result.Reason = std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Signals this process ignores or blocks (SIGPIPE, SIGINT) are the child's as usual.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(outPipe[1]);
    close(errPipe[1]);
    int outFd = outPipe[0];
    int errFd = errPipe[0];
    if (spawned != 0) {
        result.Reason = std::strerror(spawned);
        CloseFd(outFd);
        CloseFd(errFd);
        return result;
    }

    const TClock::time_point deadline =
        TClock::now() + std::chrono::milliseconds(limits.TimeLimitMs);
    bool reaped = false;
    int status = 0;
    while (!reaped) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - TClock::now()).count();
        Pump(outFd, errFd, result.Out, result.Err,
             static_cast<int>(std::max<long long>(0, std::min<long long>(kPollMs, left))));
        KeepTail(result.Err, limits.KeptErrBytes);
        TChildResult::TEnd killedFor = TChildResult::TEnd::Exited;
        if (limits.Stop && *limits.Stop)
            killedFor = TChildResult::TEnd::Stopped;
        else if (TClock::now() >= deadline)
            killedFor = TChildResult::TEnd::TimedOut;
        else if (result.Out.size() > limits.MaxOutBytes)
            killedFor = TChildResult::TEnd::TooMuchOutput;
        if (killedFor != TChildResult::TEnd::Exited) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.End = killedFor;
            reaped = true;
            break;
        }
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) {
            reaped = true;
            if (WIFEXITED(status)) {
                result.End = TChildResult::TEnd::Exited;
                result.Status = WEXITSTATUS(status);
            } else {
                result.End = TChildResult::TEnd::Signalled;
                result.Status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
        }
    }
    // What it wrote before it ended is still in the pipes; what it left running holds their
    // other ends open, so they are read only as far as they have data, then all is killed.
    if (result.End == TChildResult::TEnd::Exited ||
        result.End == TChildResult::TEnd::Signalled) {
        for (;;) {
            pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
            if (poll(fds, 2, 0) <= 0)
                break;
            const bool outReady = outFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP));
            const bool errReady = errFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP));
            if (!outReady && !errReady)
                break;
            if (outReady)
                ReadSome(outFd, result.Out);
            if (errReady)
                ReadSome(errFd, result.Err);
            if (result.Out.size() > limits.MaxOutBytes)
                break;
        }
        KeepTail(result.Err, limits.KeptErrBytes);
    }
    kill(-pid, SIGKILL);
    CloseFd(outFd);
    CloseFd(errFd);
    if (result.Err.size() > limits.KeptErrBytes)
        result.Err.erase(0, result.Err.size() - limits.KeptErrBytes);
    return result;
}

std::string ChildEndText(const TChildResult& result)
{
    switch (result.End) {
    case TChildResult::TEnd::Exited:
        return "exit status " + std::to_string(result.Status);
    case TChildResult::TEnd::Signalled:
        return std::string("killed by signal ") + std::to_string(result.Status) + " (" +
               strsignal(result.Status) + ")";
    case TChildResult::TEnd::TimedOut:
        return "over its time limit, killed";
    case TChildResult::TEnd::Stopped:
        return "stopped";
    case TChildResult::TEnd::TooMuchOutput:
        return "too much output, killed";
    case TChildResult::TEnd::NotStarted:
        return "could not start: " + result.Reason;
    }
    return {};
}
