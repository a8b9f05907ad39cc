#include "GenericReferences.h"

#include "utTextScan.h"

#include <algorithm>

namespace {

const char* const kPictureTexts[] = {"jpg", "jpeg", "gif", "bmp", "ico",
                                     "png", "tif", "tiff", "jpe", "jfif"};

// Below this a stamp, a running number and an extension could not all fit in one name.
constexpr size_t kLeastNameRoom = 64;

bool HasPictureText(std::string_view name)
{
    return std::any_of(std::begin(kPictureTexts), std::end(kPictureTexts), [&](const char* text) {
        return name.find(text) != std::string_view::npos;
    });
}

bool IsTrimmable(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Where marker first stands in text, ASCII letter case ignored; npos when nowhere.
size_t FindFolded(std::string_view text, std::string_view marker)
{
    const auto fold = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    for (size_t at = 0; at + marker.size() <= text.size(); ++at) {
        size_t matched = 0;
        while (matched < marker.size() && fold(text[at + matched]) == fold(marker[matched]))
            ++matched;
        if (matched == marker.size())
            return at;
    }
    return std::string_view::npos;
}

// A name never holds "/", so the key cannot be read two ways.
std::string MemoKey(const std::string& stamp, const std::string& fileName)
{
    return stamp + "/" + fileName;
}

// How many tries put only stamps in front of the name before the running number starts,
// when every try has the same stamp.
unsigned long long StampOnlyTries(size_t stampBytes, size_t nameBytes, size_t room)
{
    unsigned long long count = 0;
    for (size_t prefix = 0;; ++count) {
        const size_t grown = prefix + stampBytes + 1;
        if (!(grown <= room / 2 || grown + nameBytes <= room))
            return count;
        prefix = grown;
    }
}

// Sets prefix and number as they stand after the tries that earlier searches of the name
// under this stamp made and found taken; returns how many those were.
unsigned long long SkipKnownTries(const std::string& stamp, const std::string& fileName,
                                  size_t room, const TFreeNameMemo& memo, std::string& prefix,
                                  unsigned long long& number)
{
    const auto known = memo.find(MemoKey(stamp, fileName));
    if (known == memo.end())
        return 0;
    const unsigned long long tries = known->second;
    const unsigned long long stampOnly = StampOnlyTries(stamp.size(), fileName.size(), room);
    if (tries <= stampOnly) {
        for (unsigned long long i = 0; i < tries; ++i)
            prefix += stamp + "_";
    } else {
        number = tries - stampOnly;
        prefix = stamp + "_" + std::to_string(number) + "_";
    }
    return tries;
}

}  // namespace

const char* const kPictureTagPattern = "(<img .*?>)|(background=.*?>)";

std::string ReferenceOfMatch(std::string_view match)
{
    const std::string_view marker =
        match.find("background=") != std::string_view::npos ? "background=" : "src=";
    const size_t start = FindFolded(match, marker);
    if (start == std::string_view::npos)
        return std::string();
    const size_t from = start + marker.size();
    const size_t end = match.find('>', from);
    if (end == std::string_view::npos)
        return std::string();
    // Trimming between the removals of quotes and of apostrophes would only take bytes
    // that the last trim takes anyway.
    std::string reference;
    reference.reserve(end - from);
    for (const char c : match.substr(from, end - from))
        if (c != '"' && c != '\'')
            reference += c;
    size_t first = 0;
    while (first < reference.size() && IsTrimmable(reference[first]))
        ++first;
    size_t last = std::min(reference.find(' ', first), reference.size());
    while (last > first && IsTrimmable(reference[last - 1]))
        --last;
    reference.erase(last);
    reference.erase(0, first);
    return reference;
}

std::string AbsoluteAddress(const std::string& reference, const std::string& siteRoot)
{
    if (Contains(reference, "http://"))
        return reference;
    const std::string_view rest = reference;
    if (Contains(reference, "../"))
        return Joined(siteRoot, rest.substr(3));
    if (!reference.empty() && reference[0] == '/')
        return Joined(siteRoot, rest.substr(1));
    return Joined(siteRoot, rest);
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
                         const TStampSource& stamp, TFreeNameMemo* memo)
{
    const size_t room = std::max(maxBytes, kLeastNameRoom);
    std::string prefix;
    unsigned long long number = 0;
    unsigned long long tries = 0;  // tries after the first, each with a stamp
    std::string firstStamp;
    bool oneStamp = true;
    std::string name = FitFileName(fileName, room);
    while (taken(name)) {
        const std::string now = stamp();
        if (tries == 0) {
            firstStamp = now;
            if (memo)
                tries = SkipKnownTries(now, fileName, room, *memo, prefix, number);
        } else if (now != firstStamp) {
            oneStamp = false;
        }
        const size_t grown = prefix.size() + now.size() + 1;
        if (number == 0 && (grown <= room / 2 || grown + fileName.size() <= room))
            prefix = now + "_" + prefix;
        else
            prefix = now + "_" + std::to_string(++number) + "_";
        ++tries;
        name = FitFileName(prefix + fileName, room);
    }
    if (memo && tries > 0 && oneStamp)
        (*memo)[MemoKey(firstStamp, fileName)] = tries;
    return name;
}
