#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A file-system step that failed; the message says which.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool DirectoryExists(const std::string& path);
// True for anything at path that is not a folder.
bool FileExists(const std::string& path);
// True for anything at path at all: file, folder, or a link even when it leads nowhere.
bool PathExists(const std::string& path);

// Makes a folder present with every missing parent. One trailing "/" is dropped; a path
// that is then shorter than three bytes, still ends in "/", or names a folder counts as
// present; otherwise the parent (up to the last "/") comes first. An empty path, which a
// relative name reaches as its parent, throws EFileError("Unable to create directory").
bool ForceDirectories(const std::string& path);

enum class TWriteResult { Written, OpenFailed, WriteFailed };

// Creates or replaces the file and writes data in one request, holding the file for this
// writer alone: a file another writer holds is not touched and gives OpenFailed. A short
// write gives WriteFailed with what was written left in place.
TWriteResult WriteExclusiveFile(const std::string& path, std::string_view data);

// Longest file name (one path component) the folder's file system takes.
size_t MaxFileNameBytes(const std::string& folder);
