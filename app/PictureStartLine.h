#pragma once

#include <string>

// The address of the picture a log line tells the start of ("<address> --> <file> 下载中..."),
// in the order the page lists its pictures; empty for any other line.
std::string StartedPictureAddress(const std::string& logLine);
