#pragma once

#include <string>
#include <vector>

// The size a picture's own address says it is shown at; 0 where the address does not say.
struct TShownSize {
    int Width = 0;
    int Height = 0;
    int LongSide = 0;  // the longer side only (Google's s640)

    bool Known() const { return Width > 0 || Height > 0 || LongSide > 0; }
    // True when a picture of width x height has fewer pixels than this size names.
    bool LargerThan(int width, int height) const;
    // True when this size is known to name fewer pixels than other; unknown sizes are not.
    bool Smaller(const TShownSize& other) const;
};

// One address to ask for a picture, with the rule that made it ("" for the page's own).
struct TFullSizeCandidate {
    std::string Url;
    std::string Rule;
    // The page's link to the picture: its answer may be a page about the picture instead.
    bool Link = false;
};

// One family of the table, as the README shows it.
struct TFullSizeRuleInfo {
    const char* Name;
    const char* Example;  // an address of the family
    const char* Becomes;  // what the rule makes of it
};

// The larger versions the table names for the picture at address, the most likely first,
// and the address itself last; just the address when no rule applies. Pure text work.
std::vector<TFullSizeCandidate> FullSizeCandidates(const std::string& address);

// The address the table takes for the picture's original: the first candidate. Two
// addresses of one key are sizes of one picture.
std::string FullSizeKey(const std::string& address);

// The size address names for itself, by the first rule of the table that knows its form.
TShownSize ShownSizeOf(const std::string& address);

// The rules in the order they are tried.
const std::vector<TFullSizeRuleInfo>& FullSizeRuleTable();
