#pragma once

#include "engine/download/PictureFacts.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Holds a body's first bytes until they tell a picture, then writes the body to a part file;
// the picture's facts, when wanted, are taken from the bytes on their way to the file.
class TPictureBody {
public:
    // pageBytes: a body that is no picture is kept this far, for a page to be read from it.
    // wantSha256: the facts, when wanted, hold the bytes' SHA-256 too.
    TPictureBody(std::string folder, bool wantFacts, int64_t pageBytes = 0,
                 bool wantSha256 = false);

    // False stops the transfer: not a picture, or the file cannot be written.
    bool Take(const char* data, size_t size);
    // At the body's end: whether it is a picture, its file then written whole.
    bool Finish();

    // The part file, once the body is whole.
    TPartFile& Part() { return part_; }
    // What the bytes written said, once the body is whole; none when not wanted.
    std::optional<TPictureFacts> Facts();

    bool NotPicture() const { return notPicture_; }
    // The bytes of a body that is no picture, as far as they were kept.
    const std::string& Kept() const { return head_; }
    const std::string& WriteFailure() const { return writeFailure_; }
    int64_t Bytes() const { return bytes_; }

private:
    bool KeepPage(const char* data, size_t size);
    bool Open();
    bool WriteHead();
    bool Write(const char* data, size_t size);

    const std::string folder_;
    const size_t pageBytes_;
    TPartFile part_;
    std::string head_;
    std::string format_;
    std::optional<TPictureFactsReader> facts_;
    int64_t bytes_ = 0;
    bool notPicture_ = false;
    std::string writeFailure_;
};

// Why a file could not be written, from the system's reason.
std::string WriteFailureReason(const TFailure& failure);

// "not a picture (text/html, 1,234 bytes)": the announced length, or what came.
std::string NotPictureReason(const std::string& type, int64_t announced, const TPictureBody& body);

// An answer in HTML, by its type or, where a server names none or a wrong one, its markup.
bool IsPageAnswer(const std::string& type, const std::string& bytes);
