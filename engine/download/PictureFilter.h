#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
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
// The name of those a format or file extension goes by in any letter case ("JPEG", "jpe",
// "tiff", "svgz"); any other name in small letters.
std::string ShortFormatName(std::string_view name);

// Format and size from the header alone (nothing is decoded); width and height stay 0
// when the header holds none.
void ReadPictureHeader(const std::string& head, TPictureFacts& facts);

// Reads the file once: its size, its hash and what its header says. Bytes is -1 when the
// file cannot be read.
TPictureFacts ReadPictureFacts(const std::string& path);

// A picture's facts taken from its bytes as they pass, so that the file written from them
// is never read again: the hash of them all and the header from the first of them.
class TPictureFactsReader {
public:
    TPictureFactsReader();
    ~TPictureFactsReader();
    TPictureFactsReader(const TPictureFactsReader&) = delete;
    TPictureFactsReader& operator=(const TPictureFactsReader&) = delete;

    void Take(const char* data, size_t size);
    // The facts of every byte taken; Bytes is -1 when the hash could not be made.
    TPictureFacts Finish();

private:
    struct evp_md_ctx_st* hash_;
    std::string head_;
    bool headDone_ = false;
    int64_t bytes_ = 0;
};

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
