#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Which fetched pictures are kept; the defaults keep every one.
struct TPictureRules {
    int MinWidth = 0;
    int MinHeight = 0;
    int64_t MinBytes = 0;
    std::vector<std::string> Formats;  // as ReadPictureHeader names them; empty: any
    bool SkipTiny = false;     // 1x1 and 2x2 pictures: tracking pixels
    bool SkipRepeats = false;  // bytes saved before in this process, or already in the file
    bool WantFacts = false;    // read the facts even when no rule needs them

    bool Active() const
    {
        return MinWidth > 0 || MinHeight > 0 || MinBytes > 0 || !Formats.empty() || SkipTiny ||
               SkipRepeats || WantFacts;
    }
};

// What the bytes of a fetched picture say about it.
struct TPictureFacts {
    int64_t Bytes = 0;
    std::string Format;  // "jpg", "png", "gif", "webp", "avif", "bmp", ...; empty when unknown
    int Width = 0;       // 0 when the header does not tell
    int Height = 0;
    std::string Sha256;  // lower-case hex
};

// The formats ReadPictureHeader can name.
const std::vector<std::string>& KnownPictureFormats();

// Format and size from the header alone (nothing is decoded); width and height stay 0
// when the header holds none.
void ReadPictureHeader(const std::string& head, TPictureFacts& facts);

// Reads the file once: its size, its hash and what its header says. Bytes is -1 when the
// file cannot be read.
TPictureFacts ReadPictureFacts(const std::string& path);

// The bytes the process has saved, by hash, each with the first file that holds them.
class TSavedBytes {
public:
    // The file that already holds these bytes; when none, path is noted as theirs and the
    // answer is empty.
    std::string FirstFile(const std::string& sha256, const std::string& path);

private:
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
};

// Whether a fetched picture is kept, and when not, why and which file holds its bytes.
struct TPictureVerdict {
    bool Keep = true;
    std::string Reason;
    std::string File;  // for a repeat: the file that holds the same bytes
};

// existingPath: the file already under the picture's own name, which a picture of the same
// bytes leaves in place; empty when there is none.
TPictureVerdict JudgePicture(const TPictureFacts& facts, const TPictureRules& rules,
                             TSavedBytes& saved, const std::string& savePath,
                             const std::string& existingPath);
