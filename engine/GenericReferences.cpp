#include "engine/GenericReferences.h"

#include "engine/utTextScan.h"
#include "platform/AsciiText.h"

#include <algorithm>

const char* const kPictureTagPattern = "(<img .*?>)|(background=.*?>)";

std::string ReferenceOfMatch(std::string_view match)
{
    const std::string_view marker =
        match.find("background=") != std::string_view::npos ? "background=" : "src=";
    const size_t start = FindIgnoringAsciiCase(match, marker);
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

