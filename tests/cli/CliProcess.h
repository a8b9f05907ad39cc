#pragma once

#include "HttpTestEnvironment.h"

#include <string>
#include <sys/types.h>
#include <vector>

// What the built imgarner-cli did in one run.
struct TCliResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The command line built for the tests (short waits) as a running child, with the test
// environment. Its output goes to two pipes, or, on a terminal, both streams to one
// pseudo-terminal (read as out).
class TCliChild {
public:
    TCliChild(const std::vector<std::string>& args, const std::string& cwd,
              bool onTerminal = false);
    ~TCliChild();  // kills the child if it still runs
    TCliChild(const TCliChild&) = delete;
    TCliChild& operator=(const TCliChild&) = delete;

    // Reads until standard output holds text; false when it closed first.
    bool ReadOutUntil(const std::string& text);
    // Reads until standard error holds text; false when it closed first.
    bool ReadErrUntil(const std::string& text);
    // Closes the reading end of standard output, as `head` does once it has its lines.
    void CloseOut();
    void Signal(int signal);
    // Reads what is left of both streams and waits for the exit.
    TCliResult Wait();

private:
    // Reads what one poll offers; false when both streams have closed.
    bool Pump();
    bool ReadUntil(const std::string& stream, const int& fd, const std::string& text);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    TCliResult result_;
};

// Runs the command line built for the tests with args in folder cwd and collects both output
// streams.
TCliResult RunCli(const std::vector<std::string>& args, const std::string& cwd);

// The built executable's path.
std::string CliPath();

// The texts of the log lines in out, each without its "hh:mm:ss  " time; a line without
// the time comes back whole behind "(no time) ".
std::vector<std::string> LogTexts(const std::string& out);

// The marketplace's item host, which command lines started meanwhile reach at a test server
// on this machine's port: an item page is known by its own host.
constexpr const char* kItemHost = "item.taobao.com";
class TItemHostAt {
public:
    explicit TItemHostAt(int port)
        : env_("IMGARNER_TEST_CONNECT_TO",
               std::string(kItemHost) + ":80:127.0.0.1:" + std::to_string(port))
    {
    }

private:
    TScopedEnv env_;
};
