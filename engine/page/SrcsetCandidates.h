#pragma once

#include <string>
#include <string_view>
#include <vector>

// One image candidate of a srcset attribute: its address and its descriptor.
struct TSrcsetCandidate {
    std::string url;
    double width = 0;    // from "480w"; 0 when the candidate names no width
    double density = 1;  // from "2x"; 1 when none is given
};

// The candidates of a srcset value in their order, split as browsers split them: an address
// runs to the next blank (so it may hold commas), a comma ends its descriptors.
std::vector<TSrcsetCandidate> SrcsetCandidates(std::string_view srcset);

// The candidate a large screen would show: the widest when any names a width, else the
// densest; the first of equals. Null when there is none.
const TSrcsetCandidate* LargestCandidate(const std::vector<TSrcsetCandidate>& candidates);

// The address of the candidate LargestCandidate picks; "" when there is none.
std::string LargestOf(const std::string& srcset);

// Whether an attribute holds a srcset list: "srcset", "data-srcset", "imagesrcset" and the like.
bool IsSrcsetName(const std::string& name);

// One <source> of a <picture>: either its candidates with widths or its one pick.
struct TPictureSource {
    std::vector<TSrcsetCandidate> widthCandidates;
    std::string pick;
};

// A <source>'s srcset: its candidates that name a width, or, where none does, its one pick.
TPictureSource PictureSourceOf(const std::string& srcset);

// The widest candidate over all the sources with widths, the first of equals; null for none.
const TSrcsetCandidate* WidestCandidate(const std::vector<TPictureSource>& sources);
