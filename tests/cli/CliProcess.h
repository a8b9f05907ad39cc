#pragma once

#include <string>
#include <vector>

// What the built imgarner-cli did in one run.
struct TCliResult {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the command line built for the tests (short waits) with args in folder cwd, with the
// test environment, and collects both output streams.
TCliResult RunCli(const std::vector<std::string>& args, const std::string& cwd);

// The built executable's path.
std::string CliPath();

// The texts of the log lines in out, each without its "hh:mm:ss  " time; a line without
// the time comes back whole behind "(no time) ".
std::vector<std::string> LogTexts(const std::string& out);
