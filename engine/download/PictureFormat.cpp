#include "engine/download/PictureFormat.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstdint>

namespace {

uint32_t LittleEndian32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// An ISO base media file whose brand names a still picture: AVIF or HEIF.
std::string BoxFormatOf(std::string_view head)
{
    if (head.size() < 12 || head.substr(4, 4) != "ftyp")
        return "";
    const std::string_view brand = head.substr(8, 4);
    if (brand == "avif" || brand == "avis")
        return "AVIF";
    static constexpr std::array<std::string_view, 8> kHeifBrands = {
        "heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
    for (const std::string_view heif : kHeifBrands) {
        if (brand == heif)
            return "HEIF";
    }
    return "";
}

// A file header of 14 bytes followed by one of the known information headers, the pixels
// after both.
bool IsBmp(std::string_view head)
{
    if (head.size() < 18 || !StartsWith(head, "BM"))
        return false;
    const uint32_t infoSize = LittleEndian32(head, 14);
    switch (infoSize) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        return LittleEndian32(head, 10) >= 14 + infoSize;
    default:
        return false;
    }
}

bool IsIco(std::string_view head)
{
    return head.size() >= 6 && StartsWith(head, std::string_view("\0\0\1\0", 4)) &&
           (head[4] != 0 || head[5] != 0);
}

// The white space of XML, narrower than markup's.
bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips from at past the end marker; npos when it is not in text.
size_t After(std::string_view text, size_t at, std::string_view end)
{
    const size_t found = text.find(end, at);
    return found == std::string_view::npos ? found : found + end.size();
}

// XML whose first element is <svg>: a byte-order mark, blanks, the XML declaration,
// comments, processing instructions and a document type may come before it.
bool IsSvg(std::string_view head)
{
    size_t at = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (at != std::string_view::npos && at < head.size()) {
        if (IsXmlSpace(head[at])) {
            ++at;
        } else if (head.compare(at, 4, "<!--") == 0) {
            at = After(head, at + 4, "-->");
        } else if (head.compare(at, 2, "<?") == 0) {
            at = After(head, at + 2, "?>");
        } else if (head.compare(at, 9, "<!DOCTYPE") == 0) {
            // An internal subset may hold '>' of its own.
            const size_t subset = head.find('[', at);
            const size_t close = head.find('>', at);
            at = subset < close ? After(head, subset, "]>") : After(head, at, ">");
        } else {
            return head.compare(at, 4, "<svg") == 0 && at + 4 < head.size() &&
                   (IsXmlSpace(head[at + 4]) || head[at + 4] == '>' || head[at + 4] == '/');
        }
    }
    return false;
}

}  // namespace

std::string PictureFormatOf(std::string_view head)
{
    using namespace std::string_view_literals;
    if (StartsWith(head, "\xFF\xD8\xFF"sv))
        return "JPEG";
    if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv))
        return "PNG";
    if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv))
        return "GIF";
    if (head.size() >= 12 && StartsWith(head, "RIFF"sv) && head.substr(8, 4) == "WEBP"sv)
        return "WebP";
    if (std::string box = BoxFormatOf(head); !box.empty())
        return box;
    if (IsBmp(head))
        return "BMP";
    if (IsIco(head))
        return "ICO";
    if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv))
        return "TIFF";
    if (StartsWith(head, "\xFF\x0A"sv) ||
        StartsWith(head, "\0\0\0\x0CJXL \r\n\x87\n"sv))
        return "JPEG XL";
    if (IsSvg(head))
        return "SVG";
    return "";
}
