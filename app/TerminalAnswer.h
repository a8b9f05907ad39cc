#pragma once

#include <optional>
#include <string>
#include <vector>

// What the program says on the terminal instead of opening its window: --help and
// --version. Every other argument is left to Qt.
struct TTerminalAnswer {
    std::string text;
    int exitCode = 0;
};

std::optional<TTerminalAnswer> TerminalAnswer(const std::vector<std::string>& arguments);
