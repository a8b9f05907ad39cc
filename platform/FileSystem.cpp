#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string MakeFolders(const std::string& folder)
{
    std::string path = folder;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    struct stat status {};
    const bool isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (folder.empty() || (path.find('/') == std::string::npos && path.size() >= 3 && !isFolder))
        return kNoFolderAbove;
    if (path.size() < 3 || path.back() == '/' || isFolder)
        return {};
    // Each level in turn, so that the message names the one that failed.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string level = folder.substr(0, end);
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return Reason(level, errno);
        if (end == std::string::npos)
            break;
    }
    if (stat(folder.c_str(), &status) != 0)
        return Reason(folder, errno);
    if (!S_ISDIR(status.st_mode))
        return Reason(folder, ENOTDIR);
    return {};
}

TWriteResult WriteExclusiveFile(const std::string& path, std::string_view data)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return TWriteResult::OpenFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return TWriteResult::OpenFailed;
    }
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool closed = close(fd) == 0;
    return written == data.size() && closed ? TWriteResult::Written : TWriteResult::WriteFailed;
}

size_t MaxFileNameBytes(const std::string& folder)
{
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

namespace {

constexpr std::string_view kPartPrefix = ".imgarner-";
constexpr std::string_view kPartSuffix = ".part";

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

TPartFile::~TPartFile()
{
    Discard();
}

namespace {

// umask() can only be read by setting it: read once while the program starts, before any
// thread could create a file under the momentary 0.
mode_t ReadUmask()
{
    const mode_t current = umask(0);
    umask(current);
    return current;
}

const mode_t kProcessUmask = ReadUmask();

}  // namespace

bool TPartFile::Create(const std::string& folder)
{
    Discard();
    std::string pattern = JoinFolder(folder, std::string(kPartPrefix) + "XXXXXX");
    pattern += kPartSuffix;
    const int fd = mkostemps(pattern.data(), static_cast<int>(kPartSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock tells a later cleaner that this writer is alive.
    flock(fd, LOCK_EX | LOCK_NB);
    // mkostemps makes it 0600; a picture gets the mode any new file gets under the umask.
    fchmod(fd, 0666 & ~kProcessUmask);
    fd_ = fd;
    path_ = pattern;
    return true;
}

bool TPartFile::Write(const char* data, size_t size)
{
    if (fd_ < 0)
        return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd_, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool TPartFile::Commit(const std::string& finalPath)
{
    if (fd_ < 0)
        return false;
    // Renamed while still locked, so no cleaner takes it between the two steps.
    const bool renamed = rename(path_.c_str(), finalPath.c_str()) == 0;
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (renamed && closed) {
        path_.clear();
        return true;
    }
    if (renamed)
        unlink(finalPath.c_str());
    else
        unlink(path_.c_str());
    path_.clear();
    return false;
}

void TPartFile::Discard()
{
    if (fd_ < 0)
        return;
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
    path_.clear();
}

bool IsPartFileName(std::string_view name)
{
    return name.size() > kPartPrefix.size() + kPartSuffix.size() &&
           name.substr(0, kPartPrefix.size()) == kPartPrefix &&
           name.substr(name.size() - kPartSuffix.size()) == kPartSuffix;
}

int RemoveLeftoverPartFiles(const std::string& folder)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!IsPartFileName(entry->d_name))
            continue;
        const std::string path = JoinFolder(folder, entry->d_name);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

std::string FolderOfPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
