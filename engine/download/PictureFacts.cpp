/*
 * Works out a fetched picture's byte count, XXH3-128 hash, optional SHA-256, and its format and
 * pixel size from the header alone. TPictureFactsReader keeps the hash states and a bounded head;
 * Take must see every byte in order before Finish reads the header from that head.
 * ReadPictureFacts drives a reader over a file, and ReadPictureHeader picks a size reader by the
 * format the sniffer names.
 */
#include "engine/download/PictureFacts.h"

#include "engine/download/PictureFormat.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stb/stb_image.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

// Enough for every header this reads, EXIF blocks in front of a JPEG's frame included.
constexpr size_t kHeadBytes = 256 * 1024;
constexpr size_t kReadPiece = 64 * 1024;
// An SVG shows itself within this many bytes; a head this long without a format has none.
constexpr size_t kSniffBytes = 1024;

// Unsigned little-endian value of count bytes starting at at: bytes 0x34 0x12 give 0x1234. The
// caller keeps at + count inside bytes.
uint32_t Little(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint32_t Big(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// VP8 (lossy), VP8L (lossless) and VP8X (extended) each keep the size in their own way.
void ReadWebpSize(const std::string& head, TPictureFacts& facts)
{
    // The furthest field read is the two bytes at offset 28.
    if (head.size() < 30)
        return;
    if (head.compare(12, 4, "VP8 ") == 0 && head.compare(23, 3, "\x9d\x01\x2a") == 0) {
        // Only the low 14 bits of each 16-bit field hold the size.
        facts.Width = static_cast<int>(Little(head, 26, 2) & 0x3FFF);
        facts.Height = static_cast<int>(Little(head, 28, 2) & 0x3FFF);
    } else if (head.compare(12, 4, "VP8L") == 0 && head[20] == '\x2f') {
        // Width and height less one sit in two 14-bit fields: bits 0x0003C0FF give width 0xFF + 1
        // = 256 and height 0xF + 1 = 16.
        const uint32_t bits = Little(head, 21, 4);
        facts.Width = static_cast<int>((bits & 0x3FFF) + 1);
        facts.Height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
    } else if (head.compare(12, 4, "VP8X") == 0) {
        facts.Width = static_cast<int>(Little(head, 24, 3) + 1);
        facts.Height = static_cast<int>(Little(head, 27, 3) + 1);
    }
}

// The first image spatial extent property ("ispe") of the file's meta box.
void ReadIsoSize(const std::string& head, TPictureFacts& facts)
{
    // Width and height are the 32-bit big-endian numbers 8 and 12 bytes after the tag; without all
    // 16 bytes from the tag the size stays unknown.
    const size_t at = head.find("ispe");
    if (at == std::string::npos || head.size() < at + 16)
        return;
    facts.Width = static_cast<int>(Big(head, at + 8, 4));
    facts.Height = static_cast<int>(Big(head, at + 12, 4));
}

void ReadIconSize(const std::string& head, TPictureFacts& facts)
{
    // Bytes 6 and 7 are the first directory entry's width and height; later entries are not read.
    if (head.size() < 8)
        return;
    // 0 stands for 256.
    const int width = static_cast<unsigned char>(head[6]);
    const int height = static_cast<unsigned char>(head[7]);
    facts.Width = width == 0 ? 256 : width;
    facts.Height = height == 0 ? 256 : height;
}

std::string Hex(const unsigned char* bytes, unsigned size)
{
    return HexOf(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

// Whether the head holds all that ReadPictureHeader can tell, so later bytes need not be kept.
bool HeaderComplete(const std::string& head)
{
    // The head is parsed afresh on each Take until it is done.
    TPictureFacts facts;
    ReadPictureHeader(head, facts);
    // With no format known, the head is kept only until it reaches kSniffBytes.
    if (facts.Format.empty())
        return head.size() >= kSniffBytes;
    // No size is read for these formats, so the format is all the header can give.
    if (facts.Format == "svg" || facts.Format == "tif" || facts.Format == "jxl")
        return true;
    // Done once a width came out; a cut-off header keeps the head growing, up to kHeadBytes.
    return facts.Width > 0;
}

// The short name a rule and a report use for the sniffer's format.
std::string FormatName(const std::string& format)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"JPEG", "jpg"}, {"PNG", "png"}, {"GIF", "gif"},  {"WebP", "webp"},
        {"AVIF", "avif"}, {"HEIF", "heic"}, {"BMP", "bmp"}, {"ICO", "ico"},
        {"TIFF", "tif"},  {"JPEG XL", "jxl"}, {"SVG", "svg"}};
    for (const auto& [sniffed, name] : kNames)
        if (format == sniffed)
            return name;
    // An unnamed format leaves Format empty.
    return {};
}

}  // namespace

const std::vector<std::string>& KnownPictureFormats()
{
    static const std::vector<std::string> kFormats = {"jpg",  "png", "gif", "webp", "avif",
                                                      "heic", "bmp", "ico", "tif",  "jxl",
                                                      "svg"};
    return kFormats;
}

std::string ShortFormatName(std::string_view name)
{
    static const std::pair<const char*, const char*> kLongNames[] = {
        {"jpeg", "jpg"}, {"jpe", "jpg"}, {"tiff", "tif"}, {"svgz", "svg"}};
    // Folding first lets "JPEG" reach "jpeg" and then "jpg".
    const std::string folded = LowerAscii(std::string(name));
    for (const auto& [longName, shortName] : kLongNames)
        if (folded == longName)
            return shortName;
    return folded;
}

void ReadPictureHeader(const std::string& head, TPictureFacts& facts)
{
    facts.Format = FormatName(PictureFormatOf(head));
    const std::string& format = facts.Format;
    if (format == "webp") {
        ReadWebpSize(head, facts);
    } else if (format == "avif" || format == "heic") {
        ReadIsoSize(head, facts);
    } else if (format == "ico") {
        ReadIconSize(head, facts);
    } else if (format == "jpg" || format == "png" || format == "gif" || format == "bmp") {
        int width = 0, height = 0, channels = 0;
        // Reads only the header; on failure width and height stay 0.
        if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(head.data()),
                                  static_cast<int>(head.size()), &width, &height,
                                  &channels) == 1) {
            facts.Width = width;
            facts.Height = height;
        }
    }
}

TPictureFacts ReadPictureFacts(const std::string& path, bool withSha256)
{
    TPictureFacts facts;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives Bytes -1 and nothing else.
    if (fd < 0) {
        facts.Bytes = -1;
        return facts;
    }
    TPictureFactsReader reader(withSha256);
    char piece[kReadPiece];
    ssize_t got = 0;
    while ((got = read(fd, piece, sizeof piece)) > 0)
        reader.Take(piece, static_cast<size_t>(got));
    close(fd);
    facts = reader.Finish();
    // A negative got means read failed, so the facts cover only part of the file and Bytes marks
    // them unusable.
    if (got < 0)
        facts.Bytes = -1;
    return facts;
}

TPictureFactsReader::TPictureFactsReader(bool withSha256) : fast_(XXH3_createState())
{
    // A state that cannot be reset is dropped; a null fast_ makes Finish report Bytes -1.
    if (fast_ && XXH3_128bits_reset(fast_) != XXH_OK) {
        XXH3_freeState(fast_);
        fast_ = nullptr;
    }
    if (!withSha256)
        return;
    sha256_ = EVP_MD_CTX_new();
    // A failed context or init is recorded, not thrown; Finish then reports Bytes -1.
    if (!sha256_ || EVP_DigestInit_ex(sha256_, EVP_sha256(), nullptr) != 1)
        sha256Failed_ = true;
}

TPictureFactsReader::~TPictureFactsReader()
{
    XXH3_freeState(fast_);
    EVP_MD_CTX_free(sha256_);
}

void TPictureFactsReader::Take(const char* data, size_t size)
{
    if (fast_)
        XXH3_128bits_update(fast_, data, size);
    if (sha256_ && !sha256Failed_)
        sha256Failed_ = EVP_DigestUpdate(sha256_, data, size) != 1;
    bytes_ += static_cast<int64_t>(size);
    if (headDone_)
        return;
    // The head never passes kHeadBytes: with 240 KiB kept, a 64 KiB piece adds 16 KiB and ends it.
    // Hashing and counting still take every byte.
    head_.append(data, std::min(size, kHeadBytes - head_.size()));
    headDone_ = head_.size() >= kHeadBytes || HeaderComplete(head_);
}

TPictureFacts TPictureFactsReader::Finish()
{
    TPictureFacts facts;
    ReadPictureHeader(head_, facts);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestSize = 0;
    // A missing or failed hash gives Bytes -1, yet Format, Width and Height from the head are
    // still returned.
    if (!fast_ || sha256Failed_ ||
        (sha256_ && EVP_DigestFinal_ex(sha256_, digest, &digestSize) != 1)) {
        facts.Bytes = -1;
        return facts;
    }
    XXH128_canonical_t canonical;
    // The canonical form puts the digest in big-endian order, so its hex is the same on every
    // machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(fast_));
    facts.Bytes = bytes_;
    facts.FastHash = Hex(canonical.digest, sizeof canonical.digest);
    if (sha256_)
        facts.Sha256 = Hex(digest, digestSize);
    return facts;
}
