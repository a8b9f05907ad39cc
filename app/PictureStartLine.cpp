/*
 * Returns the picture address in a start line: the line must end with the starting suffix and hold
 * the arrow after a non-empty address; otherwise empty.
 */
#include "app/PictureStartLine.h"

namespace {

const std::string kArrow = " --> ";
const std::string kStarting = " 下载中...";

}  // namespace

std::string StartedPictureAddress(const std::string& logLine)
{
    if (logLine.size() < kStarting.size()
        || logLine.compare(logLine.size() - kStarting.size(), kStarting.size(), kStarting) != 0)
        return {};
    const size_t arrow = logLine.find(kArrow);
    if (arrow == std::string::npos || arrow == 0)
        return {};
    return logLine.substr(0, arrow);
}
