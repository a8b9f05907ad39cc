#include "cli/CliArgs.h"
#include "cli/CliRun.h"
#include "cli/CliSettings.h"
#include "cli/Interrupt.h"
#include "platform/FileSystem.h"
#include "platform/OpenFileLimit.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <iostream>
#include <unistd.h>

namespace {

// The addresses of -i FILE ("-": standard input) after those on the command line; false
// with a message when the file cannot be read.
bool AddListedAddresses(const TCliArgs& args, std::vector<std::string>& urls)
{
    if (args.InputFile.empty())
        return true;
    std::ifstream file;
    if (args.InputFile != "-") {
        file.open(args.InputFile, std::ios::binary);
        if (!file) {
            std::cerr << "imgarner-cli: " << args.InputFile << ": " << std::strerror(errno)
                      << std::endl;
            return false;
        }
    }
    std::istream& in = args.InputFile == "-" ? std::cin : file;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& url : AddressesOfList(text))
        urls.push_back(url);
    return true;
}

// libcurl passes over a cookie file it cannot read; the user hears of it before anything
// starts.
bool CookieFileReadable(const std::string& path)
{
    if (path.empty() || std::ifstream(path, std::ios::binary))
        return true;
    std::cerr << "imgarner-cli: " << path << ": " << std::strerror(errno) << std::endl;
    return false;
}

// The build's settings with what the command line asks.
TSettings SettingsFor(const TCliArgs& args)
{
    TSettings settings = CliSettings();
    if (args.TimeoutMs > 0) {
        settings.Timings.ReaderReadTimeoutMs = args.TimeoutMs;
        settings.Timings.PictureReadTimeoutMs = args.TimeoutMs;
    }
    settings.Requests = args.Requests;
    settings.Keep = args.Keep;
    settings.Keep.WantFacts = !args.ReportFile.empty();
    settings.Keep.WantSha256 = settings.Keep.WantFacts;
    settings.ReadableNames = true;
    settings.LinkedPictures = !args.NoLinked;
    settings.FullSize.Enabled = args.FullSize;
    settings.FullSize.KeepThumbnails = args.KeepThumbnails;
    settings.ListOnly = args.GetUrls;
    ApplyRequestOptions(args, settings);
    return settings;
}

// --render needs the helper, which comes with the window's package.
bool RenderHelperFound(const TSettings& settings)
{
    if (!settings.Render.Enabled || !settings.Render.Helper.empty())
        return true;
    std::cerr << "imgarner-cli: --render needs imgarner-render (installed with the window's "
                 "package), which was not found beside imgarner-cli or in its libexec folder"
              << std::endl;
    return false;
}

int Collect(const TCliArgs& args)
{
    const TSettings settings = SettingsFor(args);
    if (!RenderHelperFound(settings))
        return kExitRefused;
    TCliJob job;
    job.Urls = args.Urls;
    if (!AddListedAddresses(args, job.Urls) || !CookieFileReadable(args.Requests.CookieFile))
        return kExitRefused;
    job.Folder = args.HasFolder ? args.Folder : DefaultFolder(CurrentFolder());
    job.PageFolders = args.PageFolders();
    job.NoClobber = args.NoClobber;
    job.ReportFile = args.ReportFile;
    job.ReportStream = &std::cout;
    // A stream without a buffer takes every write and shows nothing.
    std::ostream noLog(nullptr);
    const bool reportOnOut = args.ReportFile == "-";
    std::ostream& log = args.Quiet || reportOnOut || args.GetUrls ? noLog : std::cout;
    const bool showProgress = !args.Quiet && isatty(STDERR_FILENO) == 1;
    // Outlives the run, which waits for every task: its threads are joined after them.
    TNetwork network;
    TCliRun run(settings, network, log, std::cerr, showProgress);
    run.SetQuiet(args.Quiet);
    if (args.GetUrls)
        run.SetAddressStream(&std::cout);
    run.SetLogOnTerminal(!reportOnOut && isatty(STDOUT_FILENO) == 1);
    return run.Run(job);
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed standard output must stop the log, not the run: writes then fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CatchInterrupts();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RaiseOpenFileLimit();
    const TResult<TCliArgs> parsed =
        ParseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    int status = kExitRefused;
    if (!parsed) {
        std::cerr << "imgarner-cli: " << parsed.Error().reason << '\n' << UsageText();
    } else {
        switch (parsed.Value().Action) {
        case TCliArgs::TAction::Help:
            std::cout << HelpText();
            status = kExitAllSaved;
            break;
        case TCliArgs::TAction::Version:
            std::cout << VersionText();
            status = kExitAllSaved;
            break;
        case TCliArgs::TAction::Collect:
            status = Collect(parsed.Value());
            break;
        }
    }
    curl_global_cleanup();
    return status;
}
