#pragma once

#include "engine/run/RunWindow.h"

#include <fstream>
#include <ostream>
#include <string>

// The run's results for scripts: JSON Lines, one object per picture as it ends and a
// closing summary.
class TCliReport {
public:
    // "-" writes to out; anything else is a file made or emptied now. Error() says why
    // it cannot be written.
    TCliReport(const std::string& path, std::ostream& out);

    const std::string& Error() const { return error_; }
    void Picture(const TPictureReport& report);
    void Summary(const TRunResult& result, int pages, int pagesRead, int exitStatus);

private:
    void Write(const std::string& line);

    std::ofstream file_;
    std::ostream* stream_ = nullptr;
    std::string error_;
};
