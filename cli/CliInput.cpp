/*
 * Turns shell text into folder paths: AbsoluteFolder anchors a relative folder at the current one
 * and normalizes it, and PageFolderName reduces a page address to a short name safe for one
 * folder.
 */
#include "cli/CliInput.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

std::string AbsoluteFolder(const std::string& folder, const std::string& currentFolder)
{
    const std::filesystem::path given(Trimmed(folder));
    const std::filesystem::path absolute =
        given.is_absolute() ? given : std::filesystem::path(currentFolder) / given;
    // Normalizing "/tmp/x/" or "/tmp/x/." keeps a trailing slash, which is dropped here; the size
    // check leaves the root "/" whole.
    std::string normal = absolute.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string PageFolderName(const std::string& url)
{
    const size_t mark = url.find("://");
    std::string rest = mark == std::string::npos ? url : url.substr(mark + 3);
    rest = rest.substr(0, rest.find('#'));
    std::string name;
    for (const char c : rest) {
        const bool kept = IsAsciiAlphanumeric(c) || c == '.' || c == '-' || c == '%';
        if (kept)
            name += c;
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    if (name.size() > kPageFolderBytes)
        name.resize(kPageFolderBytes);
    // A name of dots alone would step out of the folder or stay in it.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "page" + name;
    return name;
}
