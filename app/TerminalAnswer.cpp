/*
 * Scans the command line for a help or version request and returns the text main prints before it
 * exits. With neither, it returns nothing and main goes on to start Qt.
 */
#include "app/TerminalAnswer.h"

namespace {

std::string HelpText()
{
    // The settings keys listed here are the ones TWindowSettings reads and writes.
    return "Usage: imgarner [QT-OPTION]...\n"
           "\n"
           "Opens the window that collects the pictures of a web page: paste the page's\n"
           "address, press 开始采集, and the pictures appear beside the log as they arrive.\n"
           "They go below ~/Pictures/Imgarner/ (the desktop's pictures folder), a new\n"
           "time-stamped folder each run unless another folder is named; the last folder\n"
           "used is proposed at the next start. imgarner-cli does the same without a window.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n"
           "Qt's own options (-platform, -style, ...) are passed to Qt.\n"
           "\n"
           "Settings: ~/.config/Imgarner/imgarner.conf\n"
           "  [folders] last=FOLDER          the folder proposed at start\n"
           "  [network] askMakerSite=false   ask the maker's site for neither the start-up\n"
           "                                 notice nor the banner\n"
           "\n"
           "Environment: IMGARNER_DEBUG=1 lets the web engine print its debug output.\n";
}

}  // namespace

std::optional<TTerminalAnswer> TerminalAnswer(const std::vector<std::string>& arguments)
{
    // Starts at 1 because the first argument is the program's own name. The first match wins, so
    // "-V -h" prints the version.
    for (size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // Arguments after "--" are not looked at, so a later "-h" reaches Qt.
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return TTerminalAnswer{HelpText(), 0};
        if (argument == "-V" || argument == "--version")
            return TTerminalAnswer{std::string("imgarner ") + IMGARNER_VERSION + "\n", 0};
    }
    // With nothing recognised, all arguments go to Qt untouched.
    return std::nullopt;
}
