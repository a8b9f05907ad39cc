#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/types.h>

// A file-system step that failed; the message says which.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True for anything at path at all: file, folder, or a link even when it leads nowhere.
bool PathExists(const std::string& path);

// What MakeFolders gives for a path with nowhere to make it in.
inline constexpr const char* kNoFolderAbove = "Unable to create directory";

// Makes a folder present with every missing parent. One trailing "/" is dropped; a path
// that is then shorter than three bytes or still ends in "/" counts as present. An empty
// path, or a bare name that is no folder yet, gives kNoFolderAbove; a level that cannot be
// made gives itself and the system's reason ("/a/b: Permission denied").
TResult<void> MakeFolders(const std::string& folder);

// Replaces the file at path by one holding data, written under a hidden name in the same
// folder and renamed into place when whole: a reader sees the old file or the new one, a
// symbolic link at path is replaced itself and never followed, and a failed write leaves
// the old file as it was. A failure gives the path and the system's reason.
TResult<void> ReplaceFileWhole(const std::string& path, std::string_view data);

// Which file a name led to at one moment, to tell it from a file put there later.
struct TFileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileId& other) const
    {
        return device == other.device && inode == other.inode;
    }
};
// The file at path itself (a link is not followed); nothing when there is none.
std::optional<TFileId> FileIdAt(const std::string& path);

// Longest file name (one path component) the folder's file system takes.
size_t MaxFileNameBytes(const std::string& folder);

// A file that grows in a folder under a hidden name no picture takes, marked with the
// process that writes it, and becomes a picture only by Claim: a crash leaves at most this
// hidden file behind, for a later cleaner to remove once the process is gone. Dropped
// unclaimed, it is removed.
class TPartFile {
public:
    TPartFile() = default;
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // Creates the hidden file in folder ("" for the working folder); a failure gives the
    // system's reason.
    TResult<void> Create(const std::string& folder);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends every byte, or gives the system's reason.
    TResult<void> Write(const char* data, size_t size);
    // Claimed: the file has its name; Taken: another file has the name, the part stays.
    enum class TClaim { Claimed, Taken };
    // Puts the whole file under finalPath in one step, but never in place of a file another
    // writer put there: a file at finalPath is replaced only when it is `replaceable` (the
    // one that stood there when the name was chosen). Taken keeps the part for another name;
    // a failure removes it and gives the system's reason.
    TResult<TClaim> Claim(const std::string& finalPath,
                          const std::optional<TFileId>& replaceable = std::nullopt);
    // Removes the file now (also done when dropped).
    void Discard();
    // Whether the file at path holds exactly the bytes written so far (before Claim).
    bool HoldsBytesOf(const std::string& path) const;

    const std::string& Path() const { return path_; }

private:
    TResult<TClaim> PlaceNew(const std::string& finalPath);
    TResult<TClaim> PlaceOver(const std::string& finalPath, const TFileId& replaceable);

    int fd_ = -1;
    std::string path_;  // set while the part file is there
};

// Every hidden file this program writes begins with this; no picture name may.
constexpr std::string_view kPartFilePrefix = ".imgarner-";
// The name of a part file made by process pid started at startTime (its start in clock
// ticks after boot, as /proc tells it), tag making it unique:
// ".imgarner-<pid>-<startTime>-<tag>.part".
std::string PartFileName(long pid, unsigned long long startTime, std::string_view tag);
// Removes the part files in folder whose process is gone; a file merely named like one, and
// any file of a living process, stays. Gives how many went.
int RemoveLeftoverPartFiles(const std::string& folder);
// The plain files in folder (links not followed, part files left out), each with its size.
std::vector<std::pair<std::string, int64_t>> PlainFilesIn(const std::string& folder);
// The folder of a path: everything before its last "/", "" when it has none.
std::string FolderOfPath(const std::string& path);
// The process's working folder; empty when it cannot be read.
std::string CurrentFolder();
