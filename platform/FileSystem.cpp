#include "platform/FileSystem.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool PathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

namespace {

std::string Reason(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

TUnexpected<TFailure> SystemFailure(int error)
{
    return Failed(std::strerror(error));
}

}  // namespace

TResult<void> MakeFolders(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    struct stat status {};
    const bool isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (folder.empty() || (path.find('/') == std::string::npos && path.size() >= 3 && !isFolder))
        return Failed(kNoFolderAbove);
    if (path.size() < 3 || path.back() == '/' || isFolder)
        return {};
    // Each level in turn, so that the message names the one that failed.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string level = folder.substr(0, end);
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return Failed(Reason(level, errno));
        if (end == std::string::npos)
            break;
    }
    if (stat(folder.c_str(), &status) != 0)
        return Failed(Reason(folder, errno));
    if (!S_ISDIR(status.st_mode))
        return Failed(Reason(folder, ENOTDIR));
    return {};
}

size_t MaxFileNameBytes(const std::string& folder)
{
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

std::optional<TFileId> FileIdAt(const std::string& path)
{
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return TFileId{info.st_dev, info.st_ino};
}

namespace {

constexpr std::string_view kPartSuffix = ".part";
constexpr size_t kPartTagBytes = 6;
// Tries at a fresh tag before a folder counts as refusing new files.
constexpr int kPartNameTries = 100;

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// When the process pid started, in clock ticks after boot; nothing when it is gone.
std::optional<unsigned long long> ProcessStartTime(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    // The command name in parentheses may hold blanks; the fields after it do not.
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // Field 22 is the start time; the name's closing parenthesis ends field 2.
    for (int number = 3; number <= 22; ++number)
        if (!(fields >> field))
            return std::nullopt;
    return std::strtoull(field.c_str(), nullptr, 10);
}

struct TPartMark {
    long pid = 0;
    unsigned long long startTime = 0;
};

bool AllDigits(std::string_view text)
{
    return text.size() <= 20 && IsAsciiDigits(text);
}

// The writer's mark in a part file's name; nothing for any other name.
std::optional<TPartMark> PartMarkOf(std::string_view name)
{
    if (name.size() <= kPartFilePrefix.size() + kPartSuffix.size() ||
        name.substr(0, kPartFilePrefix.size()) != kPartFilePrefix ||
        name.substr(name.size() - kPartSuffix.size()) != kPartSuffix)
        return std::nullopt;
    std::string_view middle = name.substr(
        kPartFilePrefix.size(), name.size() - kPartFilePrefix.size() - kPartSuffix.size());
    const size_t first = middle.find('-');
    const size_t second = first == std::string_view::npos ? first : middle.find('-', first + 1);
    if (second == std::string_view::npos || second + 1 == middle.size())
        return std::nullopt;
    const std::string_view pid = middle.substr(0, first);
    const std::string_view start = middle.substr(first + 1, second - first - 1);
    const std::string_view tag = middle.substr(second + 1);
    if (!AllDigits(pid) || !AllDigits(start) ||
        !std::all_of(tag.begin(), tag.end(), IsAsciiAlphanumeric))
        return std::nullopt;
    return TPartMark{std::strtol(std::string(pid).c_str(), nullptr, 10),
                     std::strtoull(std::string(start).c_str(), nullptr, 10)};
}

std::string RandomTag()
{
    static constexpr char kLetters[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string tag;
    for (size_t i = 0; i < kPartTagBytes; ++i)
        tag += kLetters[pick(random)];
    return tag;
}

// Creates a new part file of this process in the folder dir (never through a link); gives
// its descriptor and name, or -1 with errno set.
int CreatePartFileIn(int dir, std::string& name)
{
    const long pid = static_cast<long>(getpid());
    // Read once a thread; a forked child runs under a number of its own and reads its own.
    thread_local long knownPid = 0;
    thread_local std::optional<unsigned long long> startTime;
    if (knownPid != pid || !startTime) {
        startTime = ProcessStartTime(pid);
        knownPid = pid;
    }
    if (!startTime) {
        errno = ESRCH;
        return -1;
    }
    for (int tries = 0; tries < kPartNameTries; ++tries) {
        name = PartFileName(pid, *startTime, RandomTag());
        // A picture gets the mode any new file gets under the umask; read back only to
        // confirm a repeat, through this descriptor, so the file is never opened again.
        const int fd = openat(dir, name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // The lock tells a cleaner that sees other process numbers (another machine or
        // container sharing the folder) that this writer lives.
        if (fd >= 0)
            flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// errno values by which a file system says it cannot do a kind of rename or link at all.
bool IsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EPERM;
}

}  // namespace

std::string PartFileName(long pid, unsigned long long startTime, std::string_view tag)
{
    return std::string(kPartFilePrefix) + std::to_string(pid) + "-" +
           std::to_string(startTime) + "-" + std::string(tag) + std::string(kPartSuffix);
}

TResult<void> ReplaceFileWhole(const std::string& path, std::string_view data)
{
    const std::string folder = FolderOfPath(path);
    const std::string name = path.substr(folder.size());
    if (name.empty())
        return Failed(Reason(path, EISDIR));
    const int dir = open(folder.empty() ? "." : folder.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Failed(Reason(path, errno));
    struct stat info {};
    std::string hidden;
    const int fd = fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(info.st_mode)
                       ? -1
                       : CreatePartFileIn(dir, hidden);
    if (fd < 0) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        close(dir);
        return Failed(Reason(path, error));
    }
    const bool written = WriteAll(fd, data.data(), data.size());
    const bool closed = close(fd) == 0;
    int error = 0;  // taken before the clean-up below, which may set errno anew
    // The rename puts the new file in place of whatever the name is, a link included.
    if (!written || !closed)
        error = errno;
    else if (renameat(dir, hidden.c_str(), dir, name.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlinkat(dir, hidden.c_str(), 0);
    close(dir);
    if (error != 0)
        return Failed(Reason(path, error));
    return {};
}

TPartFile::~TPartFile()
{
    Discard();
}

TResult<void> TPartFile::Create(const std::string& folder)
{
    Discard();
    const int dir = open(folder.empty() ? "." : folder.c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return SystemFailure(errno);
    std::string name;
    const int fd = CreatePartFileIn(dir, name);
    const int error = errno;
    close(dir);
    if (fd < 0)
        return SystemFailure(error);
    fd_ = fd;
    path_ = JoinFolder(folder, name);
    return {};
}

TResult<void> TPartFile::Write(const char* data, size_t size)
{
    if (fd_ < 0)
        return SystemFailure(EBADF);
    if (!WriteAll(fd_, data, size))
        return SystemFailure(errno);
    return {};
}

bool TPartFile::HoldsBytesOf(const std::string& path) const
{
    if (fd_ < 0)
        return false;
    // Only a plain file is read: a link or a pipe put at the name since cannot hold us up.
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (other < 0)
        return false;
    struct stat mine {}, theirs {};
    bool same = fstat(fd_, &mine) == 0 && fstat(other, &theirs) == 0 &&
                S_ISREG(theirs.st_mode) && mine.st_size == theirs.st_size;
    static constexpr size_t kPiece = 64 * 1024;
    std::vector<char> ours(kPiece), their(kPiece);
    for (off_t at = 0; same && at < mine.st_size;) {
        const ssize_t got = pread(fd_, ours.data(), kPiece, at);
        if (got <= 0) {
            same = false;
            break;
        }
        const size_t want = static_cast<size_t>(got);
        size_t have = 0;
        while (have < want) {
            const ssize_t more = pread(other, their.data() + have, want - have, at + have);
            if (more <= 0)
                break;
            have += static_cast<size_t>(more);
        }
        same = have == want && std::memcmp(ours.data(), their.data(), want) == 0;
        at += got;
    }
    close(other);
    return same;
}

TResult<TPartFile::TClaim> TPartFile::Claim(const std::string& finalPath,
                                            const std::optional<TFileId>& replaceable)
{
    if (path_.empty())
        return SystemFailure(ENOENT);
    // A write error can show only at close: the file is whole before it takes a name.
    if (fd_ >= 0) {
        const bool closed = close(fd_) == 0;
        const int error = errno;
        fd_ = -1;
        if (!closed) {
            Discard();
            return SystemFailure(error);
        }
    }
    TResult<TClaim> claim = replaceable ? PlaceOver(finalPath, *replaceable) : PlaceNew(finalPath);
    if (!claim)
        Discard();
    else if (claim.Value() == TClaim::Claimed)
        path_.clear();
    return claim;
}

TResult<TPartFile::TClaim> TPartFile::PlaceNew(const std::string& finalPath)
{
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) == 0)
        return TClaim::Claimed;
    if (errno == EEXIST)
        return TClaim::Taken;
    if (!IsUnsupported(errno))
        return SystemFailure(errno);
    // A file system without the no-replace rename may still link a second name.
    if (link(path_.c_str(), finalPath.c_str()) == 0) {
        unlink(path_.c_str());
        return TClaim::Claimed;
    }
    if (errno == EEXIST)
        return TClaim::Taken;
    if (!IsUnsupported(errno))
        return SystemFailure(errno);
    // Neither: the name is claimed by creating it, then the picture moves over its own claim.
    const int claim = open(finalPath.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (claim < 0) {
        if (errno == EEXIST)
            return TClaim::Taken;
        return SystemFailure(errno);
    }
    close(claim);
    if (rename(path_.c_str(), finalPath.c_str()) == 0)
        return TClaim::Claimed;
    const int error = errno;
    unlink(finalPath.c_str());
    return SystemFailure(error);
}

TResult<TPartFile::TClaim> TPartFile::PlaceOver(const std::string& finalPath,
                                                const TFileId& replaceable)
{
    // Swapped in one step, then the file that came out is looked at: the one seen when the
    // name was chosen goes; another writer's is swapped back.
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_EXCHANGE) == 0) {
        const bool seen = FileIdAt(path_) == replaceable;
        // A folder there cannot be removed: it goes back, and the picture fails.
        if (seen && unlink(path_.c_str()) == 0)
            return TClaim::Claimed;
        const int error = errno;
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_EXCHANGE)
            == 0) {
            if (seen)
                return SystemFailure(error);
            return TClaim::Taken;
        }
        // Cannot swap back: the picture keeps the name; the other file stays hidden, whole.
        path_.clear();
        return TClaim::Claimed;
    }
    if (errno == ENOENT)
        return PlaceNew(finalPath);
    if (!IsUnsupported(errno))
        return SystemFailure(errno);
    // Without the swap, the file is compared just before the rename.
    const auto there = FileIdAt(finalPath);
    if (!there)
        return PlaceNew(finalPath);
    if (!(*there == replaceable))
        return TClaim::Taken;
    // rename fails on its own where a folder stands.
    if (rename(path_.c_str(), finalPath.c_str()) == 0)
        return TClaim::Claimed;
    return SystemFailure(errno);
}

void TPartFile::Discard()
{
    if (!path_.empty())
        unlink(path_.c_str());
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}

namespace {

bool IsPartFileName(std::string_view name)
{
    return PartMarkOf(name).has_value();
}

}  // namespace

int RemoveLeftoverPartFiles(const std::string& folder)
{
    const int dirFd = open(folder.empty() ? "." : folder.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const auto mark = PartMarkOf(entry->d_name);
        if (!mark)
            continue;
        const auto started = ProcessStartTime(mark->pid);
        if (started && *started == mark->startTime)
            continue;  // its writer still runs
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

std::vector<std::pair<std::string, int64_t>> PlainFilesIn(const std::string& folder)
{
    std::vector<std::pair<std::string, int64_t>> files;
    const int dirFd = open(folder.empty() ? "." : folder.c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return files;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return files;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat info {};
        if (IsPartFileName(entry->d_name) ||
            fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        files.emplace_back(entry->d_name, static_cast<int64_t>(info.st_size));
    }
    closedir(dir);
    return files;
}

std::string FolderOfPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}
