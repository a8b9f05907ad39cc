#include "engine/download/PictureFileName.h"

#include "engine/page/TextScan.h"
#include "platform/FileSystem.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cstdint>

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

// Strict UTF-8 without C1 controls (U+0080 to U+009F), as a terminal would obey them.
bool IsCleanUtf8(const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8CharLength(text, at);
        const bool c1 = length == 2 && static_cast<unsigned char>(text[at]) == 0xC2
                        && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length == 0 || c1)
            return false;
        at += length;
    }
    return true;
}

// A name never holds "/", so the key cannot be read two ways.
std::string MemoKey(const std::string& stamp, const std::string& fileName)
{
    return stamp + "/" + fileName;
}

// A name gets one stamp in front, never a stack of them: the tries after the first carry a
// running number behind it.
constexpr unsigned long long kStampOnlyTries = 1;

// Sets prefix and number as they stand after the tries that earlier searches of the name
// under this stamp made and found taken; returns how many those were.
unsigned long long SkipKnownTries(const std::string& stamp, const std::string& fileName,
                                  const TFreeNameMemo& memo, std::string& prefix,
                                  unsigned long long& number)
{
    const auto known = memo.find(MemoKey(stamp, fileName));
    if (known == memo.end())
        return 0;
    const unsigned long long tries = known->second;
    if (tries <= kStampOnlyTries) {
        prefix = stamp + "_";
    } else {
        number = tries - kStampOnlyTries;
        prefix = stamp + "_" + std::to_string(number) + "_";
    }
    return tries;
}

}  // namespace

std::string PictureFileName(const std::string& address, const TStampSource& stamp,
                            bool readable)
{
    std::string name = UrlFileName(address);
    if (readable)
        name = DecodedUtf8Name(name);
    if (name.empty())
        name = stamp() + ".gif";
    if (!Contains(name, "."))
        name += ".gif";
    if (!HasPictureText(name))
        name += ".gif";
    // A NUL would end the name early and a line break would split the list file's entry.
    std::replace_if(name.begin(), name.end(), IsControlByte, '_');
    std::replace(name.begin(), name.end(), '/', '_');
    // The program's hidden part files begin so, and a cleaner may remove those.
    if (name.compare(0, kPartFilePrefix.size(), kPartFilePrefix) == 0)
        name[0] = '_';
    return name;
}

std::string DecodedUtf8Name(const std::string& name)
{
    const std::string decoded = PercentDecoded(name);
    return IsCleanUtf8(decoded) ? decoded : name;
}

std::string FitFileName(const std::string& name, size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension.size() > maxBytes / 2)
        extension.clear();
    return std::string(CutUtf8(name, maxBytes - extension.size())) + extension;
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
                tries = SkipKnownTries(now, fileName, *memo, prefix, number);
        } else if (now != firstStamp) {
            oneStamp = false;
        }
        if (number == 0 && prefix.empty())
            prefix = now + "_";
        else
            prefix = now + "_" + std::to_string(++number) + "_";
        ++tries;
        name = FitFileName(prefix + fileName, room);
    }
    if (memo && tries > 0 && oneStamp)
        (*memo)[MemoKey(firstStamp, fileName)] = tries;
    return name;
}
