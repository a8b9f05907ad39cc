#include "engine/page/PictureAddressShape.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <string>

namespace {

const char* const kPictureExtensions[] = {"jpg", "jpeg", "jpe",  "jfif", "pjpeg", "pjp", "png",
                                          "apng", "gif", "bmp",  "ico",  "cur",   "tif", "tiff",
                                          "webp", "avif", "svg", "jxl",  "heic",  "heif"};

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

bool IsFileDescriptionPage(std::string_view reference)
{
    // The file namespace as wikis in many languages name it; other letters come escaped.
    static const std::string_view kFileNamespaces[] = {
        "file:", "image:", "datei:", "bild:", "fichier:", "archivo:", "imagen:", "ficheiro:",
        "plik:", "bestand:", "immagine:", "fil:", "soubor:", "dosya:", "tiedosto:",
        "%d0%a4%d0%b0%d0%b9%d0%bb:", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB:",
        "%e6%96%87%e4%bb%b6:", "\xE6\x96\x87\xE4\xBB\xB6:",
        "%e3%83%95%e3%82%a1%e3%82%a4%e3%83%ab:"};
    const std::string lowered = LowerAscii(std::string(reference));
    const auto namesFile = [&](size_t at) {
        return std::any_of(
            std::begin(kFileNamespaces), std::end(kFileNamespaces),
            [&](std::string_view ns) { return lowered.compare(at, ns.size(), ns) == 0; });
    };
    const size_t query = lowered.find('?');
    for (size_t at = lowered.find("/wiki/"); at < query && at != std::string::npos;
         at = lowered.find("/wiki/", at + 1))
        if (namesFile(at + 6))
            return true;
    if (query == std::string::npos)
        return false;
    for (size_t at = lowered.find("title=", query); at != std::string::npos;
         at = lowered.find("title=", at + 1))
        if ((lowered[at - 1] == '?' || lowered[at - 1] == '&') && namesFile(at + 6))
            return true;
    return false;
}
