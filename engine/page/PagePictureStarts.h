#pragma once

#include "engine/download/NameSet.h"
#include "engine/download/PictureFileName.h"
#include "engine/download/PictureList.h"
#include "engine/page/CollectorHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The pictures one page starts through its host: each under a name no other task of the page
// holds, asked for in its larger versions first where the full-size rules are wanted, the
// sizes of one picture as one.
class TPagePictureStarts {
public:
    explicit TPagePictureStarts(ICollectorHost& host);
    TPagePictureStarts(const TPagePictureStarts&) = delete;
    TPagePictureStarts& operator=(const TPagePictureStarts&) = delete;

    // The picture the page shows at address.
    void Start(const std::string& address);
    // A picture behind a link (thumbnail "" when the link wraps none), with the thumbnail
    // the link wraps.
    void StartLinked(const std::string& link, const std::string& thumbnail);
    // A thumbnail and the full-size picture its page gave ("" when it gave none).
    void StartBehind(const std::string& fullSizePicture, const std::string& thumbnail);
    // An address of another scheme, which the host names once and starts none of.
    void NameOtherScheme(const std::string& address);

    int Started() const { return count_; }
    TPictureList& Pictures() { return pictures_; }

private:
    TChosenName FreeName(const std::string& naturalName);
    std::vector<TFullSizeCandidate> CandidatesOf(const std::string& address) const;
    void StartCandidates(const std::string& address, std::vector<TFullSizeCandidate> candidates);
    void StartWithFallBack(const std::string& larger, const std::string& thumbnail, bool link);

    ICollectorHost& host_;
    const std::string& saveDir_;
    const TSettings& settings_;
    TPictureList pictures_;
    // Names already handed to a task (all in saveDir): two tasks must never write one file.
    TNameSet startedNames_;
    TFreeNameMemo nameMemo_;
    size_t maxNameBytes_;
    TNameTaken taken_;
    TNameChooser freeName_;
    // Sizes of one picture are one picture, asked for as the largest the rules name.
    bool fullSize_;
    // The sizes each started picture's task may still fall back on.
    std::map<std::string, std::shared_ptr<TNamedSizes>> pictureSizes_;
    int count_ = 0;
};
