#include "cli/CliArgs.h"
#include "cli/CliRun.h"
#include "cli/CliSettings.h"
#include "cli/Interrupt.h"
#include "platform/OpenFileLimit.h"

#include <csignal>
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
    // A stream without a buffer takes every write and shows nothing.
    std::ostream noLog(nullptr);
    std::ostream& log = args.Quiet ? noLog : std::cout;
    const bool showProgress = !args.Quiet && isatty(STDERR_FILENO) == 1;
    TSettings settings = CliSettings();
    ApplyRequestOptions(args, settings);
    TCliRun run(std::move(settings), log, std::cerr, showProgress);
    return run.Run(args.Url, folder, args.NoClobber);
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed standard output must stop the log, not the run: writes then fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CatchInterrupts();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RaiseOpenFileLimit();
    const TCliArgs args = ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    int status = kExitRefused;
    switch (args.Action) {
    case TCliArgs::TAction::Help:
        std::cout << HelpText();
        status = kExitAllSaved;
        break;
    case TCliArgs::TAction::Version:
        std::cout << VersionText();
        status = kExitAllSaved;
        break;
    case TCliArgs::TAction::Usage:
        if (!args.Error.empty())
            std::cerr << "imgarner-cli: " << args.Error << '\n';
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
