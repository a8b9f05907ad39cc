#pragma once

#include "engine/download/PictureFacts.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The bytes the process has saved, by size and fast hash, each with the first file that
// holds them, and the files each folder held before the process wrote to it. A match of
// size and hash counts only once the part file's bytes are found in the other file too.
class TSavedBytes {
public:
    // The file that already holds the part's bytes; when none, path (where the part is to
    // be placed) is noted as theirs and the answer is empty.
    std::string FirstFile(const TPictureFacts& facts, const TPartFile& part,
                          const std::string& path);
    // The bytes FirstFile noted at path were placed under another name (the one was taken).
    void Placed(const TPictureFacts& facts, const std::string& path, const std::string& placed);
    // Notes path, found to hold these bytes, as theirs when they have no file yet.
    void Note(const TPictureFacts& facts, const std::string& path);
    // Lists the folder once, before any picture of the process is written into it: its
    // earlier files are then known as holding their bytes, whichever picture comes first.
    void NoteFolder(const std::string& folder);
    // The file the folder held before the process wrote to it with the part's bytes, the
    // preferred one when it is such a file; empty when there is none.
    std::string EarlierFile(const TPictureFacts& facts, const TPartFile& part,
                            const std::string& folder, const std::string& preferred);
    // Whether the folder held files before the process wrote to it (or is not noted yet).
    bool HasEarlierFiles(const std::string& folder);

private:
    using TKey = std::pair<int64_t, std::string>;
    struct TFirstFile {
        std::string path;
        std::string part;  // where the bytes wait until they are placed at path
    };
    struct TEarlierFile {
        std::string path;
        int64_t bytes = 0;
        std::string fastHash;  // empty until needed
    };
    std::mutex mutex_;
    std::map<TKey, std::vector<TFirstFile>> files_;
    std::map<std::string, std::vector<TEarlierFile>> folders_;
};
