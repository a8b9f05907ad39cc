/*
 * Judges a reference by the shape of its last path segment before any request. It answers whether
 * the segment ends in a picture extension, in no extension, or in something that may be a page. It
 * also tells whether the reference is a wiki's file description page, and whether two references'
 * file names share a distinctive word. All checks work on ASCII-lowercased copies, so letter case
 * never matters. LastSegment is the common first step.
 */
#include "engine/page/PictureAddressShape.h"

#include "platform/AsciiText.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

// Compared exactly against an already-lowered extension, so any entry added here must be
// lowercase.
const char* const kPictureExtensions[] = {"jpg", "jpeg", "jpe",  "jfif", "pjpeg", "pjp", "png",
                                          "apng", "gif", "bmp",  "ico",  "cur",   "tif", "tiff",
                                          "webp", "avif", "svg", "jxl",  "heic",  "heif"};

// The last path segment, folded to small letters.
std::string LastSegment(std::string_view reference)
{
    std::string_view segment = LastPathSegment(reference);
    // A page's backslash is a browser's "/".
    segment.remove_prefix(segment.rfind('\\') + 1);
    return LowerAscii(std::string(segment));
}

}  // namespace

bool HasPictureExtension(std::string_view reference)
{
    const std::string segment = LastSegment(reference);
    // Only the text after the last dot counts: "a.tar.JPG" gives "jpg" and matches. A trailing dot
    // gives an empty extension, which matches nothing.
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

bool MayBeWebPage(std::string_view reference)
{
    static const char* const kPageExtensions[] = {
        "html", "htm", "xhtml", "shtml", "php", "php3", "php5", "asp", "aspx", "jsp", "jspx",
        "cfm", "cgi", "pl", "py", "do", "action"};
    // True unless the segment ends in a plausible file type that is not a page type. "a.jpg" gives
    // false, while "index.php", "v1.2" and a segment with no dot give true.
    const std::string segment = LastSegment(reference);
    const size_t dot = segment.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : segment.substr(dot + 1);
    // "J._R._R._Tolkien" or "v1.2" end in no file type.
    const bool typed = !extension.empty() && extension.size() <= 5
                       && std::all_of(extension.begin(), extension.end(), IsAsciiAlphanumeric)
                       && std::any_of(extension.begin(), extension.end(), IsAsciiLetter);
    return !typed || std::any_of(std::begin(kPageExtensions), std::end(kPageExtensions),
                                 [&](const char* known) { return extension == known; });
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
    // The whole reference is lowered, host included, so the namespace list is matched case-blind.
    const std::string lowered = LowerAscii(std::string(reference));
    const auto namesFile = [&](size_t at) {
        return std::any_of(
            std::begin(kFileNamespaces), std::end(kFileNamespaces),
            [&](std::string_view ns) { return lowered.compare(at, ns.size(), ns) == 0; });
    };
    const size_t query = lowered.find('?');
    // Every "/wiki/" before the first "?" is tried; when there is no query, query is npos and
    // every match is tried. "/wiki/File:A.jpg" checks "file:a.jpg" at the position after the
    // six-byte "/wiki/".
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

namespace {

// A size in a file name: digits with "px", "w" or "h"; "1024x768"; "s640", "w320".
bool IsSizeWord(const std::string& word)
{
    // The part before the first digit must be empty or one of s, w, h, so "thumb640" is no size
    // word.
    size_t digitsAt = word.find_first_of("0123456789");
    if (digitsAt == std::string::npos)
        return false;
    const std::string before = word.substr(0, digitsAt);
    if (!before.empty() && before != "s" && before != "w" && before != "h")
        return false;
    std::string rest = word.substr(digitsAt);
    const size_t x = rest.find('x');
    // One "x" between digits is removed: "1024x768" becomes "1024768", and the shorter rest marks
    // it as a size. A leading or trailing "x" stays and later fails the digit check.
    if (x != std::string::npos && x > 0 && x + 1 < rest.size())
        rest.erase(x, 1);
    bool marked = !before.empty() || rest.size() < word.size() - before.size();
    // Each unit is stripped when it is a proper suffix, so "640px" becomes "640" and is marked.
    // Bare digits such as "4711" stay unmarked and return false.
    for (const char* unit : {"px", "w", "h"})
        if (rest.size() > std::strlen(unit)
            && rest.compare(rest.size() - std::strlen(unit), std::string::npos, unit) == 0) {
            rest.resize(rest.size() - std::strlen(unit));
            marked = true;
        }
    // Bare digits are more often an id (IMG_4711, a gallery's 53012) than a size.
    return marked && std::all_of(rest.begin(), rest.end(), IsAsciiDigit);
}

std::set<std::string> FileNameWords(std::string_view reference)
{
    static const std::set<std::string> kCommon = {
        "img", "image", "images", "photo", "photos", "pic", "picture", "thumb", "thumbs",
        "thumbnail", "small", "medium", "large", "big", "full", "original", "orig", "preview",
        "default", "scaled", "crop", "cropped", "resized", "square", "web", "www"};
    std::string stem = LastSegment(reference);
    // The stem drops only the last extension; with no dot, rfind gives npos and the whole segment
    // stays.
    stem = stem.substr(0, stem.rfind('.'));
    std::set<std::string> words;
    for (size_t at = 0; at < stem.size();) {
        size_t end = at;
        // Words split at ASCII non-alphanumeric bytes, while non-ASCII bytes stay inside words, so
        // a UTF-8 name is kept as one word.
        while (end < stem.size() && (IsAsciiAlphanumeric(stem[end]) || !IsAsciiByte(stem[end])))
            ++end;
        const std::string word = stem.substr(at, end - at);
        // "IMG_4711-large.jpg" yields "img", "4711" and "large", but only "4711" survives: "img"
        // and "large" are common words, and "4711" is three or more bytes and not a size word.
        if (word.size() >= 3 && kCommon.count(word) == 0 && !IsSizeWord(word))
            words.insert(word);
        at = end + 1;
    }
    return words;
}

}  // namespace

// True when any kept word appears in both names: "a/sunset_640px.jpg" and "b/sunset-thumb.png"
// share "sunset".
bool SharesFileNameWord(std::string_view first, std::string_view second)
{
    const std::set<std::string> words = FileNameWords(first);
    for (const std::string& word : FileNameWords(second))
        if (words.count(word) != 0)
            return true;
    return false;
}
