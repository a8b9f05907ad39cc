// Collects one local page of N pictures with imgarner-cli and with general download tools,
// from the benchmark's own site or from nginx protecting itself, and prints wall time, peak
// memory and how many pictures arrived intact.

#include "ChildRun.h"
#include "ConnectionPeak.h"
#include "PictureSet.h"
#include "PictureSite.h"
#include "PythonSite.h"
#include "NginxServer.h"
#include "TestCertificates.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Command-line settings; the defaults give two page sizes and four tools, with three runs each.
struct TOptions {
    std::string cli = "build-bench/cli/imgarner-cli";
    std::vector<int> counts = {200, 2000};
    std::vector<std::string> tools = {"imgarner", "wget", "wget2", "aria2c"};
    int latencyMs = 100;
    int limitSeconds = 900;
    int repeat = 3;  // each tool's middle run by wall time is shown
    int serveSeconds = 0;  // only serve the site, for profiling a tool by hand
    std::string work;
    // Set by --tools, so the model runs keep the user's list instead of their own default list.
    bool toolsGiven = false;
    // nginx server models: none, conn, req, queue, h2; wget 1.x is left out there, too slow
    std::vector<std::string> models;
    int softOpenFiles = 0;  // "ulimit -n" for the child; 0 leaves it as it is
};

// One tool's run: its cost, how its pictures compared with the originals, and the site's request
// and connection counts.
struct TOutcome {
    std::string tool;
    TChildCost cost;
    int intact = 0;
    int damaged = 0;
    int missing = 0;
    long requests = 0;
    long connections = 0;
    // The newest picture file's change time after the start: the transfers' own time, without
    // what the tool does after its last write.
    double lastFileSeconds = 0;
};

// Splits on commas and drops empty items, so 'a,,b,' gives a and b.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: NetBench [--cli PATH] [--counts 200,2000] "
                 "[--tools imgarner,wget,wget2,aria2c] [--latency-ms 100] "
                 "[--repeat 3] [--limit-seconds 900] [--work FOLDER] [--serve-seconds N]\n"
                 "       NetBench --models none,conn,req,queue,h2,python [--counts 300,2000] "
                 "[--tools imgarner,wget2,aria2c] [--latency-ms 100] "
                 "[--soft-open-files 1024] [--cli PATH]\n");
    std::exit(2);
}

// Takes every option as a name followed by a value. A name as the last argument, an unknown name,
// a count outside 1 to kMaxPictures or a repeat outside 1 to 99 prints usage and exits 2. Numbers
// go through atoi, so a non-number becomes 0, which fails the count and repeat checks.
TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Checked before the value is read, so a name given as the last argument stops here.
        if (i + 1 >= argc)
            Usage();
        const std::string value = argv[++i];
        if (name == "--cli") {
            options.cli = value;
        } else if (name == "--counts") {
            options.counts.clear();
            for (const std::string& item : SplitList(value))
                options.counts.push_back(std::atoi(item.c_str()));
        } else if (name == "--tools") {
            options.tools = SplitList(value);
            options.toolsGiven = true;
        } else if (name == "--latency-ms") {
            options.latencyMs = std::atoi(value.c_str());
        } else if (name == "--repeat") {
            options.repeat = std::atoi(value.c_str());
        } else if (name == "--limit-seconds") {
            options.limitSeconds = std::atoi(value.c_str());
        } else if (name == "--serve-seconds") {
            options.serveSeconds = std::atoi(value.c_str());
        } else if (name == "--work") {
            options.work = value;
        } else if (name == "--models") {
            options.models = SplitList(value);
        } else if (name == "--soft-open-files") {
            options.softOpenFiles = std::atoi(value.c_str());
        } else {
            Usage();
        }
    }
    for (int count : options.counts)
        if (count < 1 || count > TPictureSet::kMaxPictures)
            Usage();
    if (options.repeat < 1 || options.repeat > 99)
        Usage();
    return options;
}

// The addresses in a list file, one a line.
int CountOfList(const std::string& listPath)
{
    // Blank lines are not counted; a missing file gives 0.
    std::ifstream list(listPath);
    int lines = 0;
    for (std::string line; std::getline(list, line);)
        lines += !line.empty();
    return lines;
}

// Maps a tool name to its argv. The crawlers start from pageUrl and save into 'pictures', relative
// to the working folder RunChild moves to. aria2c reads the address list instead of the page, and
// h2load requests each listed address once, over 2 clients with up to 128 streams each. An unknown
// name gives an empty command, which callers report as not run.
std::vector<std::string> CommandOf(const std::string& tool, const TOptions& options,
                                   const std::string& pageUrl, const std::string& listPath,
                                   const std::string& saveFolder)
{
    if (tool == "imgarner")
        return {options.cli, pageUrl, saveFolder};
    if (tool == "wget")
        return {"wget", "--no-config", "-nv", "-e", "robots=off", "--page-requisites",
                "--span-hosts", "--no-directories", "-P", "pictures", pageUrl};
    if (tool == "wget2")
        return {"wget2", "--no-config", "-nv", "--robots=off", "--page-requisites",
                "--span-hosts", "--no-directories", "--max-threads=16", "-P", "pictures",
                pageUrl};
    // wget2 as a user runs it without asking for more threads (5 by default)
    if (tool == "wget2-def")
        return {"wget2", "--no-config", "-nv", "--robots=off", "--page-requisites",
                "--span-hosts", "--no-directories", "-P", "pictures", pageUrl};
    // The ideal HTTP/2 client at imgarner's politeness: its two connections and their
    // streams, given the picture addresses, saving nothing.
    if (tool == "h2load")
        return {"h2load", "-n", std::to_string(CountOfList(listPath)), "-c", "2", "-m", "128",
                "-i", listPath};
    if (tool == "aria2c")
        return {"aria2c", "--no-conf=true", "--console-log-level=warn",
                "--summary-interval=0", "--file-allocation=none", "-j16", "-x16",
                "-d", "pictures", "-i", listPath};
    return {};
}

// For each expected file, absence counts as missing, bytes equal to the original as intact, and
// anything else as damaged. lastFileSeconds keeps the latest change time minus the start: a start
// at 1000.0 and a newest ctime of 1012.5 give 12.5, and it never drops below its initial 0.
void CheckPictures(const TPictureSet& pictures, int count, const fs::path& folder,
                   TOutcome& outcome)
{
    for (int i = 0; i < count; ++i) {
        std::ifstream file(folder / TPictureSet::FileNameOf(i), std::ios::binary);
        if (!file) {
            ++outcome.missing;
            continue;
        }
        struct stat facts {};
        if (stat((folder / TPictureSet::FileNameOf(i)).c_str(), &facts) == 0)
            outcome.lastFileSeconds = std::max(
                outcome.lastFileSeconds,
                facts.st_ctim.tv_sec + facts.st_ctim.tv_nsec / 1e9 - outcome.cost.startedAt);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        if (bytes == pictures.BytesOf(i))
            ++outcome.intact;
        else
            ++outcome.damaged;
    }
}

// Runs one tool once against the in-process site. Counts are reset just before the child, so
// requests and connections are its own. Afterwards the saved pictures are checked and deleted, so
// the next run starts empty; the folder name has no run number, so each repeat replaces the last.
TOutcome RunTool(const std::string& tool, int count, const TOptions& options,
                 const TPictureSet& pictures, TPictureSite& site, const fs::path& work)
{
    TOutcome outcome;
    outcome.tool = tool;
    const fs::path folder = work / (tool + "-" + std::to_string(count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Made only for the other tools, whose commands name 'pictures' relative to the child's
    // working folder.
    if (tool != "imgarner")
        fs::create_directories(folder / "pictures");
    const fs::path listPath = folder / "list.txt";
    {
        std::ofstream list(listPath);
        for (int i = 0; i < count; ++i)
            list << site.Url(TPictureSet::PathOf(i)) << "\n";
    }
    const auto command = CommandOf(tool, options, site.Url(TPictureSet::PagePath(count)),
                                   listPath.string(), (folder / "pictures").string());
    if (command.empty())
        return outcome;
    site.ResetCounts();
    outcome.cost = RunChild(command, folder.string(), (folder / "output.log").string(),
                            std::chrono::seconds(options.limitSeconds));
    outcome.requests = site.Requests();
    outcome.connections = site.Connections();
    if (outcome.cost.started)
        CheckPictures(pictures, count, folder / "pictures", outcome);
    fs::remove_all(folder / "pictures");
    return outcome;
}

// The run whose wall time is the median; a loss in any run is shown with it.
TOutcome MiddleRun(std::vector<TOutcome> runs)
{
    // runs is taken by value, so sorting it leaves the caller's order alone.
    std::sort(runs.begin(), runs.end(), [](const TOutcome& a, const TOutcome& b) {
        return a.cost.wallSeconds < b.cost.wallSeconds;
    });
    // The middle by wall time: the second fastest of 3, the third of 4. Its check counts are then
    // replaced by those of the run with the fewest intact pictures, so a loss in any run still
    // shows.
    TOutcome middle = runs[runs.size() / 2];
    for (const TOutcome& run : runs) {
        if (run.intact < middle.intact) {
            middle.intact = run.intact;
            middle.damaged = run.damaged;
            middle.missing = run.missing;
        }
    }
    return middle;
}

// Total size of the first count pictures in MiB, for the table heading.
double TotalMiB(const TPictureSet& pictures, int count)
{
    double bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<double>(pictures.BytesOf(i).size());
    return bytes / (1024.0 * 1024.0);
}

// The one-minute load average, the first field of /proc/loadavg; '?' if it can't be read.
std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string first;
    file >> first;
    return first.empty() ? "?" : first;
}

void PrintTable(int count, const TOptions& options, const TPictureSet& pictures,
                const std::vector<TOutcome>& outcomes)
{
    // imgarner's wall time is the base of the 'vs ours' ratio, shown as '-' when imgarner did not
    // start or took no time.
    double ours = 0;
    for (const TOutcome& outcome : outcomes)
        if (outcome.tool == "imgarner" && outcome.cost.started)
            ours = outcome.cost.wallSeconds;
    std::printf("\nPage of %d pictures (2 KB to 500 KB, %.1f MiB in all), %d ms added to "
                "every answer; middle of %d runs, load average %s\n", count,
                TotalMiB(pictures, count), options.latencyMs, options.repeat,
                LoadAverage().c_str());
    std::printf("%-9s %8s %8s %7s %9s %8s %6s %11s %8s %6s %5s\n", "tool", "wall s",
                "vs ours", "cpu s", "peak MiB", "threads", "fds", "intact", "requests",
                "conns", "exit");
    for (const TOutcome& o : outcomes) {
        if (!o.cost.started) {
            std::printf("%-9s  not run: program not found\n", o.tool.c_str());
            continue;
        }
        char ratio[32] = "-";
        if (ours > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", o.cost.wallSeconds / ours);
        char intact[32];
        std::snprintf(intact, sizeof intact, "%d/%d", o.intact, count);
        char exitText[16];
        // The to_string temporary lives until the end of the full expression, so its c_str stays
        // valid for snprintf.
        std::snprintf(exitText, sizeof exitText, "%s",
                      o.cost.killed ? "kill"
                                    : std::to_string(o.cost.exitCode).c_str());
        std::printf("%-9s %8.2f %8s %7.2f %9.1f %8d %6d %11s %8ld %6ld %5s\n", o.tool.c_str(),
                    o.cost.wallSeconds, ratio, o.cost.cpuSeconds,
                    o.cost.peakRssKiB / 1024.0, o.cost.peakThreads, o.cost.peakOpenFiles,
                    intact, o.requests, o.connections, exitText);
        if (o.damaged > 0 || o.missing > 0)
            std::printf("          %d damaged, %d missing\n", o.damaged, o.missing);
    }
    std::fflush(stdout);
}

// How nginx protects itself in each model; the same zones serve them all.
struct TServerModel {
    // The name given to --models and used in folder names.
    const char* key;
    const char* title;
    // Directives added to the server block; empty for the models that add none.
    const char* serverLines;
    bool https = false;  // TLS with HTTP/2 offered, a certificate of a CA made for the run
    bool python = false;  // Python's own http.server instead of nginx
};

// conn caps one address at 32 open connections and answers 503 past that. req allows 100 requests
// a second from one address with a burst of 50, then answers 429 with Retry-After. queue has the
// same rate and burst but delays the excess instead of refusing it.
const TServerModel kServerModels[] = {
    {"none", "no limits", ""},
    {"conn", "limit_conn 32 -> 503", "    limit_conn conn 32;\n    limit_conn_status 503;\n"},
    {"req", "limit_req 100 r/s burst 50 -> 429 + Retry-After: 1",
     "    limit_req zone=req burst=50 nodelay;\n    limit_req_status 429;\n"
     "    add_header Retry-After 1 always;\n"},
    {"queue", "limit_req 100 r/s burst 50, queued", "    limit_req zone=req burst=50;\n"},
    {"h2", "https with HTTP/2, no limits", "", true},
    {"python", "python3 -m http.server (listen backlog 5), nothing added", "", false, true},
};

// Writes the picture files into site/pics, skipping any already there so several counts share
// them. Each count's page is written with the leading slash of its path dropped, making it
// relative to site.
void WriteSite(const TPictureSet& pictures, int count, const fs::path& site)
{
    fs::create_directories(site / "pics");
    for (int i = 0; i < count; ++i) {
        const fs::path path = site / "pics" / TPictureSet::FileNameOf(i);
        if (fs::exists(path))
            continue;
        const std::string_view bytes = pictures.BytesOf(i);
        std::ofstream(path, std::ios::binary).write(bytes.data(),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(site / TPictureSet::PagePath(count).substr(1)) << TPictureSet::PageText(count);
}

struct TServedCounts {
    long requests = 0;
    long busy = 0;
    long connections = 0;
};

// Reads the log as whitespace-separated pairs, a status and then a connection id. Each pair is one
// request, 429 and 503 count as busy, and the distinct ids give the connection count.
TServedCounts CountServed(const std::string& log)
{
    TServedCounts counts;
    std::istringstream lines(log);
    std::set<std::string> connections;
    std::string status, connection;
    while (lines >> status >> connection) {
        ++counts.requests;
        counts.busy += status == "429" || status == "503";
        connections.insert(connection);
    }
    counts.connections = static_cast<long>(connections.size());
    return counts;
}

// The tool's command, under the child's own "ulimit -n" when one is asked for.
std::vector<std::string> LimitedCommand(std::vector<std::string> command, int softOpenFiles)
{
    // Prepends sh -c 'ulimit -n N && exec "$0" "$@"' to the argv: sh takes the first original word
    // as $0 and the rest as $@, so the tool replaces the shell with the limit in force. For
    // example, 1024 and {wget2, url} give {sh, -c, 'ulimit -n 1024 && exec "$0" "$@"', wget2,
    // url}.
    if (softOpenFiles <= 0 || command.empty())
        return command;
    command.insert(command.begin(), {"sh", "-c",
                                     "ulimit -n " + std::to_string(softOpenFiles)
                                         + " && exec \"$0\" \"$@\""});
    return command;
}

// One tool's run against one server model: its own outcome, the server's counts and the sampled
// peak of connections.
struct TModelOutcome {
    TOutcome outcome;
    TServedCounts served;
    int mostConnections = 0;  // established at once, sampled
};

// The tool's folder for one model, emptied, with its list of picture addresses.
fs::path ToolFolder(const std::string& tool, const TServerModel& model, int count,
                    const fs::path& work)
{
    // Absolute, because RunChild changes into it and the tools get paths inside it; it is named by
    // model, count and tool, and emptied each time.
    const fs::path folder = fs::absolute(work) / ("models-" + std::string(model.key) + "-"
                                                  + std::to_string(count) + "-" + tool);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (tool != "imgarner")
        fs::create_directories(folder / "pictures");
    return folder;
}

// Works with any server type that has Url(path).
template <typename TServer>
void WriteList(const fs::path& listPath, const TServer& server, int count)
{
    std::ofstream list(listPath);
    for (int i = 0; i < count; ++i)
        list << server.Url(TPictureSet::PathOf(i)) << "\n";
}

// One tool against a fresh Python server.
TModelOutcome RunToolOnPython(const std::string& tool, const TServerModel& model, int count,
                              const TOptions& options, const TPictureSet& pictures,
                              const fs::path& site, const fs::path& work)
{
    // A new server for each run gives each tool request counts of its own.
    const fs::path folder = ToolFolder(tool, model, count, work);
    TPythonSite server(fs::absolute(site).string(), (folder / "server.log").string());
    const fs::path listPath = folder / "list.txt";
    WriteList(listPath, server, count);
    const auto command = LimitedCommand(
        CommandOf(tool, options, server.Url(TPictureSet::PagePath(count)), listPath.string(),
                  (folder / "pictures").string()),
        options.softOpenFiles);
    TModelOutcome result;
    result.outcome.tool = tool;
    if (command.empty())
        return result;
    // An earlier https model may have set SSL_CERT_FILE; it is cleared for this plain run.
    unsetenv("SSL_CERT_FILE");
    {
        // The sampler spans exactly the child's run; Most is read after RunChild returns and
        // before the sampler is stopped.
        TConnectionPeak peak(server.Port());
        result.outcome.cost = RunChild(command, folder.string(),
                                       (folder / "output.log").string(),
                                       std::chrono::seconds(options.limitSeconds));
        result.mostConnections = peak.Most();
    }
    if (result.outcome.cost.started)
        CheckPictures(pictures, count, folder / "pictures", result.outcome);
    result.served.requests = server.Requests();
    // -1 marks the connection count as unknown, shown as '-' in the table.
    result.served.connections = -1;
    fs::remove_all(folder / "pictures");
    return result;
}

// One tool against a fresh nginx, so its log and limit zones start empty.
TModelOutcome RunToolOnModel(const std::string& tool, const TServerModel& model, int count,
                             const TOptions& options, const TPictureSet& pictures,
                             const fs::path& site, const fs::path& work)
{
    // Python models skip the nginx configuration entirely.
    if (model.python)
        return RunToolOnPython(tool, model, count, options, pictures, site, work);
    // Both zones, keyed by client address, are declared for every model, so the models differ only
    // in serverLines.
    const std::string zones = "  limit_conn_zone $binary_remote_addr zone=conn:1m;\n"
                              "  limit_req_zone $binary_remote_addr zone=req:1m rate=100r/s;\n";
    TNginxServer::TConfig config = TNginxServer::TConfig::Serving(
        site.string(), zones, model.serverLines, DelayedFileLines(options.latencyMs));
    const TTestCertificates* certificates = nullptr;
    // For https, the server gets the run's certificate and key and listens with TLS and HTTP/2.
    if (model.https) {
        certificates = &TTestCertificates::Get();
        config.serverLines += "    ssl_certificate " + certificates->serverCertFile + ";\n" +
                              "    ssl_certificate_key " + certificates->serverKeyFile + ";\n";
        config.listenOptions = "ssl http2";
        config.https = true;
    }
    TNginxServer server(config);
    const fs::path folder = fs::absolute(work) / ("models-" + std::string(model.key) + "-"
                                                  + std::to_string(count) + "-" + tool);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (tool != "imgarner")
        fs::create_directories(folder / "pictures");
    const fs::path listPath = folder / "list.txt";
    {
        std::ofstream list(listPath);
        for (int i = 0; i < count; ++i)
            list << server.Url(TPictureSet::PathOf(i)) << "\n";
    }
    std::vector<std::string> toolCommand =
        CommandOf(tool, options, server.Url(TPictureSet::PagePath(count)), listPath.string(),
                  (folder / "pictures").string());
    // imgarner trusts the CA that SSL_CERT_FILE names; the peers are told on their command line.
    if (certificates && toolCommand.size() > 1 && tool != "imgarner" && tool != "h2load")
        toolCommand.insert(toolCommand.begin() + 1,
                           "--ca-certificate=" + certificates->caFile);
    // Set for https and cleared otherwise, so a value from one model never carries into the next;
    // the child inherits it through the copied environment.
    if (certificates)
        setenv("SSL_CERT_FILE", certificates->caFile.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
    const auto command = LimitedCommand(toolCommand, options.softOpenFiles);
    TModelOutcome result;
    result.outcome.tool = tool;
    if (command.empty())
        return result;
    {
        TConnectionPeak peak(server.Port());
        result.outcome.cost = RunChild(command, folder.string(),
                                       (folder / "output.log").string(),
                                       std::chrono::seconds(options.limitSeconds));
        result.mostConnections = peak.Most();
    }
    if (result.outcome.cost.started)
        CheckPictures(pictures, count, folder / "pictures", result.outcome);
    // The access log is read only after the child has finished.
    result.served = CountServed(server.AccessLog());
    fs::remove_all(folder / "pictures");
    return result;
}

// 'files s' is lastFileSeconds. h2load saves nothing, so its saved column shows '(none)', and
// connections shows '-' when the count is unknown.
void PrintModelTable(const TServerModel& model, int count, const TOptions& options,
                     const std::vector<TModelOutcome>& results)
{
    double ours = 0;
    for (const TModelOutcome& r : results)
        if (r.outcome.tool == "imgarner" && r.outcome.cost.started)
            ours = r.outcome.cost.wallSeconds;
    const std::string added =
        model.python ? "" : ", " + std::to_string(options.latencyMs) + " ms added to every answer";
    std::printf("\n%s%s: %d pictures%s, open files: %s; load average %s\n",
                model.python ? "" : "nginx, ", model.title, count, added.c_str(),
                options.softOpenFiles > 0 ? std::to_string(options.softOpenFiles).c_str()
                                          : "as inherited",
                LoadAverage().c_str());
    std::printf("%-9s %11s %8s %8s %7s %6s %8s %6s %6s %6s %8s %9s %6s %5s\n", "tool",
                "saved", "wall s", "vs ours", "files s", "cpu s", "requests", "busy", "conns", "most", "threads",
                "peak MiB", "fds", "exit");
    for (const TModelOutcome& r : results) {
        const TOutcome& o = r.outcome;
        if (!o.cost.started) {
            std::printf("%-9s  not run: program not found\n", o.tool.c_str());
            continue;
        }
        char ratio[32] = "-";
        if (ours > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", o.cost.wallSeconds / ours);
        char saved[32] = "(none)";
        if (o.tool != "h2load")
            std::snprintf(saved, sizeof saved, "%d/%d", o.intact, count);
        const std::string exitText = o.cost.killed ? "kill" : std::to_string(o.cost.exitCode);
        const std::string connections =
            r.served.connections < 0 ? "-" : std::to_string(r.served.connections);
        std::printf("%-9s %11s %8.2f %8s %7.2f %6.2f %8ld %6ld %6s %6d %8d %9.1f %6d %5s\n",
                    o.tool.c_str(), saved, o.cost.wallSeconds, ratio, o.lastFileSeconds,
                    o.cost.cpuSeconds, r.served.requests,
                    r.served.busy, connections.c_str(), r.mostConnections,
                    o.cost.peakThreads, o.cost.peakRssKiB / 1024.0, o.cost.peakOpenFiles,
                    exitText.c_str());
        if (o.damaged > 0)
            std::printf("          %d damaged, %d missing\n", o.damaged, o.missing);
    }
    std::fflush(stdout);
}

// Each tool against nginx protecting itself in several ways; imgarner must save every picture.
int RunModels(const TOptions& options, const TPictureSet& pictures, const fs::path& work)
{
    // Writes the site once for all counts, then runs each tool against a fresh server for each
    // model and count, and prints one table per pair. An unknown model key stops with usage.
    // Returns 1 if any imgarner run saved fewer than all pictures intact.
    const fs::path site = work / "site";
    for (int count : options.counts)
        WriteSite(pictures, count, site);
    const std::vector<std::string> tools = options.toolsGiven
        ? options.tools
        : std::vector<std::string>{"imgarner", "wget2", "wget2-def", "aria2c", "h2load"};
    // Made absolute because each child runs in its own folder, where a relative path to the
    // program would not resolve.
    const std::string cli = fs::absolute(options.cli).string();
    TOptions absolute = options;
    absolute.cli = cli;
    bool allIntact = true;
    for (const std::string& key : options.models) {
        const TServerModel* model = nullptr;
        for (const TServerModel& candidate : kServerModels)
            if (key == candidate.key)
                model = &candidate;
        if (!model)
            Usage();
        for (int count : options.counts) {
            std::vector<TModelOutcome> results;
            for (const std::string& tool : tools) {
                // h2load speaks HTTP/2 only.
                if (tool == "h2load" && !model->https)
                    continue;
                std::fprintf(stderr, "running %s on %d pictures, %s...\n", tool.c_str(), count,
                             model->key);
                results.push_back(
                    RunToolOnModel(tool, *model, count, absolute, pictures, site, work));
                if (tool == "imgarner" && results.back().outcome.intact != count)
                    allIntact = false;
            }
            PrintModelTable(*model, count, options, results);
        }
    }
    return allIntact ? 0 : 1;
}

}  // namespace


int main(int argc, char** argv)
{
    // Two modes: --models runs the tools against freshly started servers; otherwise an in-process
    // site serves every page and each tool runs repeat times per count.
    const TOptions options = ParseOptions(argc, argv);
    const TPictureSet pictures;
    if (!options.models.empty()) {
        // A folder of its own for each process, removed at the end unless --work named it.
        const fs::path work = options.work.empty()
            ? fs::temp_directory_path() / ("imgarner-bench-" + std::to_string(getpid()))
            : fs::path(options.work);
        fs::create_directories(work);
        const int status = RunModels(options, pictures, work);
        if (options.work.empty())
            fs::remove_all(work);
        return status;
    }
    // The site holds pictures for the largest count, so every page can be served.
    int largest = 0;
    for (int count : options.counts)
        largest = std::max(largest, count);

    TPictureSite site(pictures, largest, std::chrono::milliseconds(options.latencyMs));
    for (int count : options.counts)
        site.AddPage(TPictureSet::PagePath(count), TPictureSet::PageText(count));
    site.Start();
    // --serve-seconds only prints the page addresses and keeps the site up that long, running no
    // tools and making no work folder.
    if (options.serveSeconds > 0) {
        for (int count : options.counts)
            std::printf("%s\n", site.Url(TPictureSet::PagePath(count)).c_str());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(options.serveSeconds));
        return 0;
    }

    const fs::path work = options.work.empty()
        ? fs::temp_directory_path() / ("imgarner-bench-" + std::to_string(getpid()))
        : fs::path(options.work);
    fs::create_directories(work);
    std::printf("Site: %s\n", site.Url("/").c_str());
    std::fflush(stdout);

    bool allIntact = true;
    for (int count : options.counts) {
        std::vector<TOutcome> outcomes;
        for (const std::string& tool : options.tools) {
            std::fprintf(stderr, "running %s on %d pictures...\n", tool.c_str(), count);
            std::vector<TOutcome> runs;
            for (int run = 0; run < options.repeat; ++run) {
                // RunTool reuses one folder per tool and count, so runs follow one another and
                // never overlap.
                runs.push_back(RunTool(tool, count, options, pictures, site, work));
                if (tool == "imgarner" && runs.back().intact != count)
                    allIntact = false;
            }
            outcomes.push_back(MiddleRun(runs));
        }
        PrintTable(count, options, pictures, outcomes);
    }
    if (options.work.empty())
        fs::remove_all(work);
    // Exit status 1 if any imgarner run left a picture that was not intact.
    return allIntact ? 0 : 1;
}
