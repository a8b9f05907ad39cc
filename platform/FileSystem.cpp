#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool DirectoryExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        throw EFileError("Unable to create directory");
    std::string dir = path;
    if (dir.back() == '/')
        dir.pop_back();
    if (dir.size() < 3 || dir.back() == '/' || DirectoryExists(dir))
        return true;
    const auto lastSlash = dir.rfind('/');
    const std::string parent =
        lastSlash == std::string::npos ? std::string() : dir.substr(0, lastSlash + 1);
    if (parent == dir)
        return true;
    return ForceDirectories(parent) && (mkdir(dir.c_str(), 0777) == 0 || DirectoryExists(dir));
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
