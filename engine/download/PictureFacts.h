#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the bytes of a fetched picture say about it.
struct TPictureFacts {
    int64_t Bytes = 0;
    std::string Format;  // "jpg", "png", "gif", "webp", "avif", "bmp", ...; empty when unknown
    int Width = 0;       // 0 when the header does not tell
    int Height = 0;
    std::string FastHash;  // XXH3-128, lower-case hex: what the same-bytes test keys on
    std::string Sha256;    // lower-case hex; empty unless asked for
};

// The formats ReadPictureHeader can name.
const std::vector<std::string>& KnownPictureFormats();
// The name of those a format or file extension goes by in any letter case ("JPEG", "jpe",
// "tiff", "svgz"); any other name in small letters.
std::string ShortFormatName(std::string_view name);

// Format and size from the header alone (nothing is decoded); width and height stay 0
// when the header holds none.
void ReadPictureHeader(const std::string& head, TPictureFacts& facts);

// Reads the file once: its size, its hashes and what its header says. Bytes is -1 when the
// file cannot be read.
TPictureFacts ReadPictureFacts(const std::string& path, bool withSha256 = true);

// A picture's facts taken from its bytes as they pass, so that the file written from them
// is never read again: the hash of them all and the header from the first of them.
class TPictureFactsReader {
public:
    explicit TPictureFactsReader(bool withSha256 = true);
    ~TPictureFactsReader();
    TPictureFactsReader(const TPictureFactsReader&) = delete;
    TPictureFactsReader& operator=(const TPictureFactsReader&) = delete;

    void Take(const char* data, size_t size);
    // The facts of every byte taken; Bytes is -1 when a hash could not be made.
    TPictureFacts Finish();

private:
    struct XXH3_state_s* fast_;
    struct evp_md_ctx_st* sha256_ = nullptr;
    bool sha256Failed_ = false;
    std::string head_;
    bool headDone_ = false;
    int64_t bytes_ = 0;
};
