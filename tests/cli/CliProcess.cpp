/*
 * Starts the built command line as a child process in a given folder with a copy of the test's
 * environment, and collects what it writes. The constructor connects the child either to two
 * close-on-exec pipes, one per stream, or, when onTerminal is set, to one raw pseudo-terminal that
 * becomes its controlling terminal for both streams, so everything is then read as out. Pump polls
 * the open read ends and appends what arrives to result_, closing an end on end of file or error.
 * ReadOutUntil, ReadErrUntil and Wait all go through Pump, so text read while waiting for a marker
 * stays in result_ and Wait returns it with the exit status. LogTexts strips the time from each
 * log line.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

// Setting -1 makes a repeated call harmless, and lets Pump and ReadUntil see that the stream has
// ended.
void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

std::string CliPath()
{
    return IMGARNER_CLI_PATH;
}

TCliChild::TCliChild(const std::vector<std::string>& args, const std::string& cwd, bool onTerminal)
{
    const std::string path = CliPath();
    // argv and envp are built before fork, because the child may only make async-signal-safe
    // calls; their pointers point into path, args and envText, which stay alive in the child's
    // copy of memory until execve.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** entry = environ; *entry != nullptr; ++entry)
        envText.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : envText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Both start at -1; on a terminal errPipe is never opened, so errFd_ stays -1 and ReadErrUntil
    // returns false at once.
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (onTerminal) {
        // Raw, so that the terminal passes the bytes as written ("\n" stays "\n").
        termios raw{};
        cfmakeraw(&raw);
        // The master ends up in outPipe[0] for the parent to read, and the child's side ends up in
        // outPipe[1].
        if (openpty(&outPipe[0], &outPipe[1], nullptr, &raw, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // Close-on-exec on the master keeps the child from holding it open, which would stop the
        // parent from ever seeing the stream end.
        fcntl(outPipe[0], F_SETFD, FD_CLOEXEC);
    } else if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const int errWrite = onTerminal ? outPipe[1] : errPipe[1];
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (onTerminal) {
            // A new session is needed before TIOCSCTTY can make the pseudo-terminal the child's
            // controlling terminal.
            setsid();
            ioctl(outPipe[1], TIOCSCTTY, 0);
        }
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errWrite, STDERR_FILENO);
        // The pipe ends carry O_CLOEXEC and close at exec; the pseudo-terminal side has no such
        // flag, so it is closed here after the dup2 calls.
        if (onTerminal)
            close(outPipe[1]);
        // A failed chdir or execve exits with 127, which Wait then reports as the status.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write ends, so a read returns end of file (or EIO on a terminal) once
    // the child's copies are gone.
    close(outPipe[1]);
    if (errPipe[1] >= 0)
        close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
}

TCliChild::~TCliChild()
{
    CloseFd(outFd_);
    CloseFd(errFd_);
    if (pid_ > 0) {
        // The child is killed and reaped, so no zombie is left behind when Wait was never called.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool TCliChild::Pump()
{
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    std::string* sinks[2] = {&result_.out, &result_.err};
    int* owners[2] = {&outFd_, &errFd_};
    if (outFd_ < 0 && errFd_ < 0)
        return false;
    // poll skips entries with negative fds and waits with no timeout; an EINTR returns true so the
    // caller simply polls again.
    if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
            return true;
        throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            sinks[i]->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)  // a terminal whose last writer left gives EIO
            CloseFd(*owners[i]);
    }
    return true;
}

bool TCliChild::ReadUntil(const std::string& stream, const int& fd, const std::string& text)
{
    // The whole stream is searched each time, so a marker that arrived during an earlier read is
    // still found.
    while (stream.find(text) == std::string::npos) {
        if (fd < 0 || !Pump())
            return false;
    }
    return true;
}

bool TCliChild::ReadOutUntil(const std::string& text)
{
    return ReadUntil(result_.out, outFd_, text);
}

bool TCliChild::ReadErrUntil(const std::string& text)
{
    return ReadUntil(result_.err, errFd_, text);
}

void TCliChild::CloseOut()
{
    CloseFd(outFd_);
}

void TCliChild::Signal(int signal)
{
    kill(pid_, signal);
}

TCliResult TCliChild::Wait()
{
    // The streams are drained before waitpid, so the child cannot block on a full pipe while the
    // parent waits for it.
    while (Pump()) {
    }
    int waitStatus = 0;
    while (waitpid(pid_, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // Setting pid_ to -1 stops the destructor from killing or reaping the process a second time.
    pid_ = -1;
    // Only a normal exit sets status; a child ended by a signal leaves it at -1.
    if (WIFEXITED(waitStatus))
        result_.status = WEXITSTATUS(waitStatus);
    return result_;
}

TCliResult RunCli(const std::vector<std::string>& args, const std::string& cwd)
{
    return TCliChild(args, cwd).Wait();
}

std::vector<std::string> LogTexts(const std::string& out)
{
    // The pattern needs "hh:mm:ss" followed by exactly two spaces; the text after them is the
    // capture.
    static const std::regex timed("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]  (.*)$");
    std::vector<std::string> texts;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        std::smatch match;
        texts.push_back(std::regex_match(line, match, timed) ? match[1].str()
                                                             : "(no time) " + line);
        // A final "\n" adds no empty entry: for "a\n" at reaches the size and the loop stops with
        // {"a"}, while "a\nb" gives {"a", "b"}.
        at = end + 1;
    }
    return texts;
}
