#pragma once

#include <string>
#include <sys/types.h>

// Python's own `python3 -m http.server` serving a folder on a free port of 127.0.0.1, as
// small sites run it: a listen backlog of 5. Started when made, stopped when it goes.
class TPythonSite {
public:
    // Throws std::runtime_error when python3 does not come up.
    TPythonSite(const std::string& folder, const std::string& logPath);
    ~TPythonSite();
    TPythonSite(const TPythonSite&) = delete;
    TPythonSite& operator=(const TPythonSite&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& target) const;
    // Requests it logged.
    long Requests() const;

private:
    std::string logPath_;
    int port_ = 0;
    pid_t pid_ = -1;
};
