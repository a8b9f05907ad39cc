#include "CliArgs.h"
#include "CliRun.h"
#include "CliSettings.h"
#include "OpenFileLimit.h"

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

int Collect(const TCliArgs& args)
{
    const std::string folder = args.HasFolder ? args.Folder : DefaultFolder(CurrentFolder());
    TCliRun run(CliSettings(), std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
    return run.Run(args.Url, folder);
}

}  // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RaiseOpenFileLimit();
    const TCliArgs args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    int status = kExitRefused;
    switch (args.Action) {
    case TCliArgs::TAction::Help:
        std::cout << HelpText();
        status = kExitAllSaved;
        break;
    case TCliArgs::TAction::Usage:
        std::cerr << UsageText();
        break;
    case TCliArgs::TAction::Collect:
        status = Collect(args);
        break;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Leave without static destructors, the same way whether or not tasks are alive.
    std::quick_exit(status);
}
