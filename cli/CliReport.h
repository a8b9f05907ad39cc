#pragma once

#include "engine/run/RunWindow.h"
#include "platform/Result.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

// The run's results for scripts: JSON Lines, one object per picture as it ends and a
// closing summary.
class TCliReport {
public:
    // "-" writes to out; anything else is a file made or emptied now, or why it cannot be.
    static TResult<std::unique_ptr<TCliReport>> Open(const std::string& path, std::ostream& out);

    void Picture(const TPictureReport& report);
    void Summary(const TRunResult& result, int pages, int pagesRead, int exitStatus);

private:
    TCliReport() = default;
    void Write(const std::string& line);

    std::ofstream file_;
    std::ostream* stream_ = nullptr;
};
