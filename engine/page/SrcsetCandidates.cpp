/*
 * Splits a srcset value into candidates and picks among them. SrcsetCandidates walks the text
 * once: each address runs to a blank, then descriptors gather up to a comma outside parentheses
 * and go one by one to ReadDescriptor. LargestCandidate and WidestCandidate return pointers into
 * the vectors they are given, so those vectors must outlive the result.
 */
#include "engine/page/SrcsetCandidates.h"

#include "platform/AsciiText.h"

#include <cstdlib>

namespace {

// Reads "480w" or "2x" into candidate; other descriptors ("100h") are left aside.
void ReadDescriptor(const std::string& descriptor, TSrcsetCandidate& candidate)
{
    // An empty descriptor, left by repeated blanks, stops here; a descriptor needs at least one
    // digit and its unit.
    if (descriptor.size() < 2)
        return;
    const char unit = descriptor.back();
    char* end = nullptr;
    const std::string number = descriptor.substr(0, descriptor.size() - 1);
    const double value = std::strtod(number.c_str(), &end);
    // The whole number must parse and be positive: "1.5x" sets density 1.5, while "0w", "-2x" or
    // "abcx" leave the defaults.
    if (end != number.c_str() + number.size() || !(value > 0))
        return;
    if (unit == 'w' || unit == 'W')
        candidate.width = value;
    else if (unit == 'x' || unit == 'X')
        candidate.density = value;
}

}  // namespace

std::vector<TSrcsetCandidate> SrcsetCandidates(std::string_view srcset)
{
    std::vector<TSrcsetCandidate> candidates;
    size_t at = 0;
    while (at < srcset.size()) {
        while (at < srcset.size() && (IsAsciiWhitespace(srcset[at]) || srcset[at] == ','))
            ++at;
        const size_t start = at;
        while (at < srcset.size() && !IsAsciiWhitespace(srcset[at]))
            ++at;
        if (start == at)
            break;
        std::string_view url = srcset.substr(start, at - start);
        TSrcsetCandidate candidate;
        // An address ending in commas has no descriptors: "a.jpg," keeps "a.jpg" with width 0 and
        // density 1.
        if (url.back() == ',') {
            while (!url.empty() && url.back() == ',')
                url.remove_suffix(1);
        } else {
            // Descriptors up to the next comma outside parentheses.
            int depth = 0;
            std::string descriptor;
            for (; at < srcset.size(); ++at) {
                const char c = srcset[at];
                if (c == '(')
                    ++depth;
                else if (c == ')' && depth > 0)
                    --depth;
                // A blank or comma at depth 0 ends one descriptor, but only the comma ends the
                // candidate, so "a.jpg 2x 100w, b.jpg" reads both of a.jpg's descriptors.
                if ((c == ',' && depth == 0) || (IsAsciiWhitespace(c) && depth == 0)) {
                    ReadDescriptor(descriptor, candidate);
                    descriptor.clear();
                    if (c == ',') {
                        ++at;
                        break;
                    }
                } else {
                    descriptor += c;
                }
            }
            ReadDescriptor(descriptor, candidate);
        }
        if (!url.empty()) {
            candidate.url = std::string(url);
            candidates.push_back(std::move(candidate));
        }
    }
    return candidates;
}

const TSrcsetCandidate* LargestCandidate(const std::vector<TSrcsetCandidate>& candidates)
{
    const TSrcsetCandidate* largest = nullptr;
    for (const TSrcsetCandidate& candidate : candidates) {
        // Once either side names a width, widths decide and a widthless candidate (0) loses;
        // densities compare only between two widthless ones, so "a 1x, b 2x" picks b.
        if (!largest)
            largest = &candidate;
        else if (candidate.width > 0 || largest->width > 0)
            largest = candidate.width > largest->width ? &candidate : largest;
        else if (candidate.density > largest->density)
            largest = &candidate;
    }
    return largest;
}

std::string LargestOf(const std::string& srcset)
{
    const std::vector<TSrcsetCandidate> candidates = SrcsetCandidates(srcset);
    const TSrcsetCandidate* largest = LargestCandidate(candidates);
    return largest ? largest->url : std::string();
}

bool IsSrcsetName(const std::string& name)
{
    // Exact case on the last six bytes: "data-srcset" matches, "dataSrcSet" does not.
    return name.size() >= 6 && name.compare(name.size() - 6, 6, "srcset") == 0;
}

TPictureSource PictureSourceOf(const std::string& srcset)
{
    TPictureSource source;
    for (TSrcsetCandidate& candidate : SrcsetCandidates(srcset))
        if (candidate.width > 0)
            source.widthCandidates.push_back(std::move(candidate));
    // Only when no candidate names a width does the source fall back to the densest, parsing
    // srcset again.
    if (source.widthCandidates.empty())
        source.pick = LargestOf(srcset);
    return source;
}

const TSrcsetCandidate* WidestCandidate(const std::vector<TPictureSource>& sources)
{
    const TSrcsetCandidate* widest = nullptr;
    // Strict ">" keeps the first of equal widths; sources holding only a pick add nothing.
    for (const TPictureSource& source : sources)
        for (const TSrcsetCandidate& candidate : source.widthCandidates)
            if (!widest || candidate.width > widest->width)
                widest = &candidate;
    return widest;
}
