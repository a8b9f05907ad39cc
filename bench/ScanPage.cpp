/*
 * Builds a synthetic HTML page for the scan benchmarks that comes out byte for byte the same on
 * every run. A xorshift generator picks one of several tag forms for each reference index, and its
 * state is passed by reference through Next and Reference. MakeScanPage draws all the tags first,
 * then spreads copies of a filler paragraph evenly before each tag so the page comes close to the
 * requested size. Adding or moving a Next call changes every later tag.
 */
#include "ScanPage.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One 32-bit xorshift step with shifts 13, 17 and 5, advancing state in place; a nonzero state
// never turns zero, so the fixed nonzero seed keeps the sequence going.
uint32_t Next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::string Reference(int i, uint32_t& state)
{
    char text[256];
    const uint32_t kind = Next(state) % 20;
    // Drawn for every reference whether its branch uses it or not, so each reference consumes
    // exactly two values. The modulo is taken only for i > 0; for example, i = 5 gives an earlier
    // index from 0 to 4.
    const int earlier = i > 0 ? static_cast<int>(Next(state) % static_cast<uint32_t>(i)) : 0;
    // At i = 0 there is nothing to repeat, so kinds 0 and 1 fall through to the plain capitalised
    // tag.
    if (kind < 2 && i > 0)  // a picture shown twice
        std::snprintf(text, sizeof text, "<img src=\"/Images/Gallery/Photo_%05d.JPG\">",
                      earlier);
    else if (kind < 10)
        std::snprintf(text, sizeof text,
                      "<IMG SRC=\"/Images/Gallery/Photo_%05d.JPG\" alt=\"Photo %d\" "
                      "width=\"120\" height=\"90\">", i, i);
    else if (kind < 12)
        std::snprintf(text, sizeof text,
                      "<img src='http://cdn%d.example.com/p/%05d.png' class=thumb>", i % 4, i);
    else if (kind < 14)
        std::snprintf(text, sizeof text, "<td background=\"../bg/Tile_%05d.gif\" width=10>", i);
    else if (kind < 15)
        std::snprintf(text, sizeof text, "<img src=\"show.php?id=%d&amp;size=big\">", i);
    else if (kind < 16)
        std::snprintf(text, sizeof text, "<img class=\"lazy\" src=photos/item%d.jpeg>", i);
    else if (kind < 17)
        std::snprintf(text, sizeof text,
                      "<img\n  src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\"\n"
                      "  data-src=\"/Lazy/%d.jpg\" srcset=\"/s/%d-480.jpg 480w, "
                      "/s/%d-960.jpg 960w\">", i, i, i);
    else if (kind < 19)
        std::snprintf(text, sizeof text, "<img src=\"/static/i/%d/\" title=\"no name\">", i);
    else if (i % 2)
        std::snprintf(text, sizeof text, "<img src=\"//img.example.com/a/b/%d.webp\">", i);
    else
        std::snprintf(text, sizeof text,
                      "<div style=\"background: url('/Bg/%d.png') no-repeat\">x</div>", i);
    return text;
}

const char* const kFiller =
    "<p class=\"Text\">Lorem Ipsum dolor sit amet, <a href=\"/Items/Show?Id=7\">consectetur</a>"
    " adipiscing elit. Sed do eiusmod TEMPOR incididunt ut labore et dolore magna aliqua. Ut "
    "enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea "
    "commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum "
    "dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident.</p>\n";

}  // namespace

std::string MakeScanPage(int references, size_t totalBytes)
{
    // A fixed nonzero seed, so every run builds the same page and timings compare across runs.
    uint32_t state = 20261215;
    std::vector<std::string> tags;
    size_t tagBytes = 0;
    for (int i = 0; i < references; ++i) {
        tags.push_back(Reference(i, state) + "\n");
        tagBytes += tags.back().size();
    }
    const std::string head = "<HTML><HEAD><TITLE>Gallery</TITLE></HEAD>\n<BODY>\n";
    const std::string tail = "</BODY></HTML>\n";
    const size_t fixed = head.size() + tagBytes + tail.size();
    // Integer division drops the remainder, so the page ends a little under totalBytes, and no
    // filler is added when the tags alone reach totalBytes. Example: totalBytes 1000, fixed 400
    // and 3 references give 200 filler bytes each.
    const size_t fillPerReference =
        totalBytes > fixed ? (totalBytes - fixed) / static_cast<size_t>(references) : 0;
    const std::string filler(kFiller);

    std::string page = head;
    page.reserve(totalBytes + filler.size());
    for (int i = 0; i < references; ++i) {
        // Whole copies of the filler go in first, then a last copy cut at whatever byte the count
        // reaches.
        for (size_t put = 0; put < fillPerReference;) {
            const size_t take = std::min(filler.size(), fillPerReference - put);
            page.append(filler, 0, take);
            put += take;
        }
        page += tags[static_cast<size_t>(i)];
    }
    page += tail;
    return page;
}
