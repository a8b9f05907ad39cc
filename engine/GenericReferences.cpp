#include "engine/GenericReferences.h"

#include "engine/utTextScan.h"

#include <algorithm>

namespace {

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

