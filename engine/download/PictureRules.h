#pragma once

#include "engine/download/PictureFacts.h"
#include "engine/download/SavedBytes.h"

#include <cstdint>
#include <string>
#include <vector>

// Which fetched pictures are kept; the defaults keep every one.
struct TPictureRules {
    int MinWidth = 0;
    int MinHeight = 0;
    int64_t MinBytes = 0;
    std::vector<std::string> Formats;  // as ReadPictureHeader names them; empty: any
    bool SkipTiny = false;     // 1x1 and 2x2 pictures: tracking pixels
    bool SkipRepeats = false;  // bytes saved before in this process, or already in the file
    bool WantFacts = false;    // read the facts even when no rule needs them
    bool WantSha256 = false;   // the facts' SHA-256 too, for a report that names it

    bool Active() const
    {
        return MinWidth > 0 || MinHeight > 0 || MinBytes > 0 || !Formats.empty() || SkipTiny ||
               SkipRepeats || WantFacts;
    }
};

// Whether a fetched picture is kept, and when not, why and which file holds its bytes.
struct TPictureVerdict {
    bool Keep = true;
    std::string Reason;
    std::string File;  // for a repeat: the file that holds the same bytes
};

// part: the picture's bytes, as written. existingPath: the file already under the picture's
// own name, which a picture of the same bytes leaves in place; empty when there is none.
TPictureVerdict JudgePicture(const TPictureFacts& facts, const TPictureRules& rules,
                             TSavedBytes& saved, const TPartFile& part,
                             const std::string& savePath,
                             const std::string& existingPath);
