/*
 * Builds one 2 MiB block of pseudo-random bytes and stamps a fixed picture header into it every
 * 4096 bytes. It then maps each picture index to a slice of that block. SizeOf and OffsetOf both
 * hash only the index, so the same index always gives the same bytes and a checker can recompute
 * them. Offsets are whole steps, so every slice opens with the header. The file also turns indexes
 * into "/pics/pNNNNN.jpg" paths and back, and writes the HTML page that lists the first count
 * pictures.
 */
#include "PictureSet.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr size_t kBlockBytes = 2 * 1024 * 1024;
// Pictures start on these steps of the block, each of which opens as a JPEG file does, its
// frame's size (640x480) after the JFIF segment: the tools, imgarner included, save only
// bodies that look like pictures, and a real picture tells its size in its first bytes.
constexpr size_t kPictureStep = 4096;
constexpr char kJpegStart[] =
    "\xFF\xD8"
    "\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
    "\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01";

// Spreads every input bit over all 64 output bits, so consecutive inputs give unrelated words. The
// function is pure and serves both as the block's generator and as the per-index hash.
uint64_t SplitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

TPictureSet::TPictureSet() : block_(kBlockBytes, '\0')
{
    uint64_t state = 20261215;
    // Each word fills 8 bytes, lowest byte first. The inner bound only matters for a block size
    // that is not a multiple of 8.
    for (size_t i = 0; i < block_.size(); i += 8) {
        const uint64_t word = SplitMix(state++);
        for (size_t b = 0; b < 8 && i + b < block_.size(); ++b)
            block_[i + b] = static_cast<char>(word >> (8 * b));
    }
    // sizeof counts the array's terminating NUL, hence the -1 when copying. 2 MiB / 4096 gives 512
    // stamped headers.
    for (size_t i = 0; i + sizeof kJpegStart <= block_.size(); i += kPictureStep)
        block_.replace(i, sizeof kJpegStart - 1, kJpegStart, sizeof kJpegStart - 1);
}

size_t TPictureSet::SizeOf(int index)
{
    // Sizes run from kMinBytes to kMaxBytes inclusive, that is 2048 to 512000.
    const uint64_t span = kMaxBytes - kMinBytes + 1;
    return kMinBytes + SplitMix(static_cast<uint64_t>(index)) % span;
}

size_t TPictureSet::OffsetOf(int index)
{
    // Offsets are limited to (2097152 - 512000) / 4096 = 387 steps so the largest picture still
    // fits. The last offset is 386 * 4096 = 1581056, and adding 512000 ends at 2093056. The XOR
    // keeps the offset hash apart from the size hash of the same index.
    const uint64_t steps = (kBlockBytes - kMaxBytes) / kPictureStep;
    return SplitMix(static_cast<uint64_t>(index) ^ 0x5A5A5A5Aull) % steps * kPictureStep;
}

std::string_view TPictureSet::BytesOf(int index) const
{
    // The view points into block_ and is valid only while this set lives.
    return std::string_view(block_).substr(OffsetOf(index), SizeOf(index));
}

std::string TPictureSet::FileNameOf(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "p%05d.jpg", index);
    return name;
}

std::string TPictureSet::PathOf(int index)
{
    return "/pics/" + FileNameOf(index);
}

int TPictureSet::IndexOfPath(std::string_view path)
{
    constexpr std::string_view prefix = "/pics/p";
    constexpr std::string_view suffix = ".jpg";
    // Accepts exactly five digits: "/pics/p00042.jpg" is 16 characters and gives 42, while
    // "/pics/p42.jpg" or a letter among the digits gives -1.
    if (path.size() != prefix.size() + 5 + suffix.size()
        || path.substr(0, prefix.size()) != prefix
        || path.substr(path.size() - suffix.size()) != suffix)
        return -1;
    int index = 0;
    for (char c : path.substr(prefix.size(), 5)) {
        if (c < '0' || c > '9')
            return -1;
        index = index * 10 + (c - '0');
    }
    return index;
}

std::string TPictureSet::PagePath(int count)
{
    return "/page-" + std::to_string(count) + ".html";
}

std::string TPictureSet::PageText(int count)
{
    std::string text = "<!DOCTYPE html>\n<html><head><title>Picture wall</title></head>\n<body>\n";
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        text += "<div class=\"card\"><p>Picture " + number + "</p>\n<img src=\"" + PathOf(i)
            + "\" alt=\"picture " + number + "\"></div>\n";
    }
    text += "</body></html>\n";
    return text;
}
