#include "engine/page/PictureAddressShape.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <string>

namespace {

const char* const kPictureExtensions[] = {"jpg", "jpeg", "jpe",  "jfif", "pjpeg", "pjp", "png",
                                          "apng", "gif", "bmp",  "ico",  "cur",   "tif", "tiff",
                                          "webp", "avif", "svg", "jxl",  "heic",  "heif"};

const char* const kPlaceholderWords[] = {"blank", "spacer", "pixel",   "transparent",
                                         "placeholder", "loading", "loader", "lazy", "grey",
                                         "gray", "empty", "1x1",   "dummy", "spinner"};

// The last path segment, folded to small letters.
std::string LastSegment(std::string_view reference)
{
    reference = reference.substr(0, reference.find_first_of("?#"));
    const size_t slash = reference.find_last_of("/\\");
    if (slash != std::string_view::npos)
        reference.remove_prefix(slash + 1);
    return LowerAscii(std::string(reference));
}

}  // namespace

bool HasPictureExtension(std::string_view reference)
{
    const std::string segment = LastSegment(reference);
    const size_t dot = segment.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = segment.substr(dot + 1);
    return std::any_of(std::begin(kPictureExtensions), std::end(kPictureExtensions),
                       [&](const char* known) { return extension == known; });
}

bool HasNoExtension(std::string_view reference)
{
    return LastSegment(reference).find('.') == std::string::npos;
}

bool HasPlaceholderName(std::string_view reference)
{
    const std::string segment = LastSegment(reference);
    return std::any_of(std::begin(kPlaceholderWords), std::end(kPlaceholderWords),
                       [&](const char* word) { return segment.find(word) != std::string::npos; });
}
