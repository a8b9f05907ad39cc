#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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
// made gives itself and the system's reason ("/a/b: Permission denied"); an empty text means
// the folder is there.
std::string MakeFolders(const std::string& folder);

enum class TWriteResult { Written, OpenFailed, WriteFailed };

// Creates or replaces the file and writes data in one request, holding the file for this
// writer alone: a file another writer holds is not touched and gives OpenFailed. A short
// write gives WriteFailed with what was written left in place.
TWriteResult WriteExclusiveFile(const std::string& path, std::string_view data);

// Longest file name (one path component) the folder's file system takes.
size_t MaxFileNameBytes(const std::string& folder);

// A file that grows in a folder under a name no picture takes, held locked while it lives,
// and becomes a picture only by Commit: a crash leaves at most this hidden file behind.
// Dropped uncommitted, it is removed.
class TPartFile {
public:
    TPartFile() = default;
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // Creates the hidden file in folder ("" for the working folder); false when it cannot.
    bool Create(const std::string& folder);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends every byte or gives false.
    bool Write(const char* data, size_t size);
    // Puts the whole file under finalPath, replacing what is there, in one step.
    bool Commit(const std::string& finalPath);
    // Removes the file now (also done when dropped).
    void Discard();

    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// True for a name that TPartFile makes (the name alone, without folder).
bool IsPartFileName(std::string_view name);
// Removes the part files in folder that no living writer holds; gives how many.
int RemoveLeftoverPartFiles(const std::string& folder);
// The folder of a path: everything before its last "/", "" when it has none.
std::string FolderOfPath(const std::string& path);
