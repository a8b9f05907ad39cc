/*
 * Runs an outside program as a child process and records what it cost. RunChild resolves the
 * program on PATH, copies the environment without proxy variables and builds the pointer arrays
 * before fork, so the child only redirects its streams and calls execve. While the parent blocks
 * in wait4, a watcher thread samples the child's threads and open descriptors from /proc every 50
 * ms and kills it once the limit passes; the two share a mutex, the done flag and the cost fields.
 */
#include "ChildRun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto kSampleEvery = std::chrono::milliseconds(50);

// Reads the Threads: line of /proc/<pid>/status, where atoi skips the tab after the colon; returns
// 0 if the file can't be opened, as once the child is gone, or if it lacks the line.
int ThreadsOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 8, "Threads:") == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

// Counts names in /proc/<pid>/fd that don't start with a dot, which skips '.' and '..'; returns 0
// if the folder can't be opened.
int OpenFilesOf(pid_t pid)
{
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count;
}

// Only async-signal-safe calls: the parent has other threads that may hold locks.
[[noreturn]] void ExecChild(char* const* args, char* const* environment, const char* folder,
                            const char* logPath)
{
    // Opened before chdir, so a relative logPath is taken from the parent's folder; any failure,
    // here or in execve, ends the child with 127.
    const int log = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_RDONLY);
    if (log < 0 || nothing < 0 || chdir(folder) != 0)
        _exit(127);
    dup2(nothing, STDIN_FILENO);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execve(args[0], args, environment);
    _exit(127);
}

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        std::error_code error;
        const std::string absolute = std::filesystem::absolute(name, error).string();
        return !error && access(absolute.c_str(), X_OK) == 0 ? absolute : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    // The <= lets the entry after the last colon be tried, and end > begin skips empty entries.
    // With '/usr/bin:/bin' it tries /usr/bin/name, then /bin/name, and stops once begin reaches
    // 14.
    while (begin <= folders.size()) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
        if (end > begin && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return std::string();
}

// The parent's environment without proxy settings: every request stays on 127.0.0.1.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.size() < 6 || lower.compare(lower.size() - 6, 6, "_proxy") != 0)
            result.push_back(text);
    }
    return result;
}

// Pointers into texts plus a closing null, the form execve wants; they stay valid only while texts
// is alive and unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

TChildCost RunChild(const std::vector<std::string>& argv, const std::string& folder,
                    const std::string& logPath, std::chrono::seconds limit)
{
    TChildCost cost;
    std::vector<std::string> args = argv;
    args[0] = FindProgram(argv[0]);
    if (args[0].empty())
        return cost;
    std::vector<std::string> environment = ChildEnvironment();
    const std::vector<char*> argPointers = Pointers(args);
    const std::vector<char*> environmentPointers = Pointers(environment);

    // Steady time measures the run and the deadline; real time gives startedAt in the same terms
    // as file change times.
    const auto begin = TClock::now();
    timespec realNow{};
    clock_gettime(CLOCK_REALTIME, &realNow);
    cost.startedAt = realNow.tv_sec + realNow.tv_nsec / 1e9;
    const pid_t pid = fork();
    if (pid < 0)
        return cost;
    if (pid == 0)
        ExecChild(argPointers.data(), environmentPointers.data(), folder.c_str(),
                  logPath.c_str());
    cost.started = true;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // /proc is read with the lock released, so the parent can set done meanwhile; done is checked
    // again before a sample is recorded.
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const auto deadline = begin + limit;
        while (!done) {
            if (TClock::now() >= deadline) {
                kill(pid, SIGKILL);
                cost.killed = true;
                return;
            }
            lock.unlock();
            const int threads = ThreadsOf(pid);
            const int files = OpenFilesOf(pid);
            lock.lock();
            if (done)
                return;
            cost.peakThreads = std::max(cost.peakThreads, threads);
            cost.peakOpenFiles = std::max(cost.peakOpenFiles, files);
            ended.wait_for(lock, kSampleEvery, [&] { return done; });
        }
    });

    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto end = TClock::now();
    {
        // done is set under the lock for the watcher's checks; join must come before cost is read,
        // since the watcher may still write to it.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    watcher.join();

    cost.wallSeconds = std::chrono::duration<double>(end - begin).count();
    // For example, 1 s 600000 us user plus 0 s 500000 us system gives 2.1 s.
    cost.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.peakRssKiB = usage.ru_maxrss;
    // An end by a signal, including the watcher's SIGKILL, gives -1.
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}
