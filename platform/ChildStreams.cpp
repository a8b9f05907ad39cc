/*
 * Reads a child's standard output and standard error pipes into two strings. PumpChildStreams
 * waits up to a time limit and reads one chunk from each ready pipe. DrainChildStreams reads only
 * what is ready now and never waits. ReadSome closes a pipe and sets its descriptor to -1 at end
 * of stream or on a hard error, so later polls skip it.
 */
#include "platform/ChildStreams.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr size_t kReadBytes = 65536;

void CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads what fd offers into text; at its end or a failure fd is closed.
void ReadSome(int& fd, std::string& text)
{
    char buffer[kReadBytes];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<size_t>(got));
        return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    CloseFd(fd);
}

}  // namespace

void PumpChildStreams(TChildStreams& streams, std::string& out, std::string& err, int waitMs)
{
    if (streams.OutFd < 0 && streams.ErrFd < 0) {
        // With both streams ended, poll on no descriptors just sleeps for waitMs, so a caller's
        // loop keeps its pace.
        poll(nullptr, 0, waitMs);
        return;
    }
    // A stream already ended is -1, which poll ignores, so both streams can always share one
    // array.
    pollfd fds[2] = {{streams.OutFd, POLLIN, 0}, {streams.ErrFd, POLLIN, 0}};
    if (poll(fds, 2, waitMs) <= 0)
        return;
    // POLLHUP and POLLERR lead to a read as well; its 0 or failure is what closes the stream.
    if (streams.OutFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadSome(streams.OutFd, out);
    if (streams.ErrFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadSome(streams.ErrFd, err);
}

void DrainChildStreams(TChildStreams& streams, std::string& out, std::string& err,
                       size_t maxOutBytes)
{
    // The size is checked before each pass, and a pass reads up to 65536 bytes per stream, so out
    // can end past maxOutBytes by one read.
    while (out.size() <= maxOutBytes) {
        pollfd fds[2] = {{streams.OutFd, POLLIN, 0}, {streams.ErrFd, POLLIN, 0}};
        if (poll(fds, 2, 0) <= 0)
            return;
        const bool outReady = streams.OutFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP));
        const bool errReady = streams.ErrFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP));
        if (!outReady && !errReady)
            return;
        if (outReady)
            ReadSome(streams.OutFd, out);
        if (errReady)
            ReadSome(streams.ErrFd, err);
    }
}

void CloseChildStreams(TChildStreams& streams)
{
    CloseFd(streams.OutFd);
    CloseFd(streams.ErrFd);
}

void KeepTail(std::string& text, size_t bytes)
{
    // Example: bytes 100 and a 250-byte text erase 150 and keep the last 100; at 200 nothing is
    // cut, which keeps erasing rare.
    if (text.size() > 2 * bytes)
        text.erase(0, text.size() - bytes);
}
