#pragma once

#include "engine/download/PictureFacts.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The bytes the process has saved, by hash, each with the first file that holds them, and
// the files each folder held before the process wrote to it.
class TSavedBytes {
public:
    // The file that already holds these bytes; when none, path is noted as theirs and the
    // answer is empty.
    std::string FirstFile(const std::string& sha256, const std::string& path);
    // Lists the folder once, before any picture of the process is written into it: its
    // earlier files are then known as holding their bytes, whichever picture comes first.
    void NoteFolder(const std::string& folder);
    // The file the folder held before the process wrote to it with the same bytes, the
    // preferred one when it is such a file; empty when there is none.
    std::string EarlierFile(const TPictureFacts& facts, const std::string& folder,
                            const std::string& preferred);
    // Whether the folder held files before the process wrote to it (or is not noted yet).
    bool HasEarlierFiles(const std::string& folder);

private:
    struct TEarlierFile {
        std::string path;
        int64_t bytes = 0;
        std::string sha256;  // empty until needed
    };
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::vector<TEarlierFile>> folders_;
};
