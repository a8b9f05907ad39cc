#include "GenericReferences.h"

#include "utTextScan.h"

#include <algorithm>

namespace {

const char* const kPictureTexts[] = {"jpg", "jpeg", "gif", "bmp", "ico",
                                     "png", "tif", "tiff", "jpe", "jfif"};

// Below this a stamp, a running number and an extension could not all fit in one name.
constexpr size_t kLeastNameRoom = 64;

bool HasPictureText(const std::string& name)
{
    return std::any_of(std::begin(kPictureTexts), std::end(kPictureTexts),
                       [&](const char* text) { return Contains(name, text); });
}

}  // namespace

const char* const kPictureTagPattern = "(<img .*?>)|(background=.*?>)";

std::string ReferenceOfMatch(std::string_view match)
{
    const std::string text(match);
    std::string reference = Contains(text, "background=")
                                ? ExtractBetween(text, "background=", ">")
                                : ExtractBetween(text, "src=", ">");
    reference = Trim(ReplaceAll(reference, "\"", ""));
    reference = Trim(ReplaceAll(reference, "'", ""));
    const size_t space = reference.find(' ');
    if (space != std::string::npos)
        reference = Trim(reference.substr(0, space));
    return reference;
}

std::string AbsoluteAddress(const std::string& reference, const std::string& siteRoot)
{
    if (Contains(reference, "http://"))
        return reference;
    if (Contains(reference, "../"))
        return siteRoot + reference.substr(3);
    if (!reference.empty() && reference[0] == '/')
        return siteRoot + reference.substr(1);
    return siteRoot + reference;
}

std::string PictureFileName(const std::string& address, const TStampSource& stamp)
{
    std::string name = UrlFileName(address);
    if (name.empty())
        name = stamp() + ".gif";
    if (!Contains(name, "."))
        name += ".gif";
    name = LowerCase(std::move(name));
    if (!HasPictureText(name))
        name += ".gif";
    // The system would end the name at a NUL and write some other file of the folder.
    std::replace(name.begin(), name.end(), '\0', '_');
    return name;
}

std::string FitFileName(const std::string& name, size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension.size() > maxBytes / 2)
        extension.clear();
    return name.substr(0, maxBytes - extension.size()) + extension;
}

std::string FreeFileName(const std::string& fileName, size_t maxBytes, const TNameTaken& taken,
                         const TStampSource& stamp)
{
    const size_t room = std::max(maxBytes, kLeastNameRoom);
    std::string prefix;
    unsigned long long number = 0;
    std::string name = FitFileName(fileName, room);
    while (taken(name)) {
        const std::string now = stamp();
        const size_t grown = prefix.size() + now.size() + 1;
        if (number == 0 && (grown <= room / 2 || grown + fileName.size() <= room))
            prefix = now + "_" + prefix;
        else
            prefix = now + "_" + std::to_string(++number) + "_";
        name = FitFileName(prefix + fileName, room);
    }
    return name;
}
