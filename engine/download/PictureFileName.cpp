#include "engine/download/PictureFileName.h"

#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace {

// A name that holds one of these, in any letter case, is taken as a picture's already.
const char* const kPictureTexts[] = {"jpg", "jpeg", "gif", "bmp",  "ico", "png", "tif", "tiff",
                                     "jpe", "jfif", "svg", "webp", "avif", "jxl", "heic"};

// Below this a stamp, a running number and an extension could not all fit in one name.
constexpr size_t kLeastNameRoom = 64;

bool HasPictureText(const std::string& name)
{
    const std::string folded = LowerAscii(name);
    return std::any_of(std::begin(kPictureTexts), std::end(kPictureTexts), [&](const char* text) {
        return folded.find(text) != std::string::npos;
    });
}

bool IsControlByte(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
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

std::string PictureFileName(const std::string& address, const TStampSource& stamp)
{
    std::string name = UrlFileName(address);
    if (name.empty())
        name = stamp() + ".gif";
    if (!Contains(name, "."))
        name += ".gif";
    if (!HasPictureText(name))
        name += ".gif";
    // A NUL would end the name early and a line break would split the list file's entry.
    std::replace_if(name.begin(), name.end(), IsControlByte, '_');
    std::replace(name.begin(), name.end(), '/', '_');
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
