/*
 * Turns the addresses a page yields into download tasks through its host. Each entry point builds
 * a list of candidate addresses, larger versions first when full size is wanted, and funnels into
 * StartCandidates. StartCandidates keys each picture by its normalized largest address, so other
 * sizes of a picture already started join its TNamedSizes instead of starting again. Names come
 * from FreeName, which StartCandidates hands to the host as freeName_, and every name it gives out
 * is recorded in startedNames_.
 */
#include "engine/page/PagePictureStarts.h"

#include "engine/download/CandidateChain.h"
#include "engine/page/ResolveUrl.h"
#include "engine/page/TextScan.h"
#include "platform/FileSystem.h"
#include "platform/UrlParts.h"

#include <algorithm>

// maxNameBytes_ reads saveDir_, which declaration order initializes first. The lambdas below
// capture this, so the object must stay where it is built.
TPagePictureStarts::TPagePictureStarts(ICollectorHost& host)
    : host_(host)
    , saveDir_(host.SaveDir())
    , settings_(host.Settings())
    , maxNameBytes_(MaxFileNameBytes(saveDir_))
    , taken_([this](const std::string& name) {
        // A name is taken when this object has already handed it out or a file of that name
        // already exists in saveDir_.
        return startedNames_.Contains(name) || PathExists(saveDir_ + name);
    })
    , freeName_([this](const std::string& naturalName) { return FreeName(naturalName); })
    , fullSize_(host.FullSizeWanted() && !settings_.FullSize.KeepThumbnails)
{
}

TChosenName TPagePictureStarts::FreeName(const std::string& naturalName)
{
    TChosenName chosen;
    chosen.name = FreeFileName(naturalName, maxNameBytes_, taken_, TimeStamp, &nameMemo_);
    // A file under the picture's own name from before this run may hold the same bytes.
    if (chosen.name != naturalName && !startedNames_.Contains(naturalName))
        chosen.existingPath = saveDir_ + naturalName;
    // Recording the chosen name keeps any later picture from getting it.
    startedNames_.Insert(chosen.name);
    return chosen;
}

// The addresses asked for the picture at address: its larger versions, then itself.
std::vector<TFullSizeCandidate> TPagePictureStarts::CandidatesOf(const std::string& address) const
{
    // Without the full-size rules, the only candidate is the address itself with an empty second
    // field.
    return fullSize_ ? FullSizeCandidates(address)
                     : std::vector<TFullSizeCandidate>{{address, ""}};
}

// address is the one the page shows; candidates, never empty, are asked in turn.
void TPagePictureStarts::StartCandidates(const std::string& address,
                                         std::vector<TFullSizeCandidate> candidates)
{
    if (host_.Cancelled() || pictures_.HasAddress(address))
        return;
    const std::string largest = candidates.front().Url;
    const std::string key = NormalizedUrl(largest);
    // A picture whose largest address was seen before only adds this address to its sizes, when it
    // kept a sizes set. Two thumbnails whose lists both begin with the same full-size address give
    // one task.
    const auto known = pictureSizes_.find(key);
    if (known != pictureSizes_.end()) {
        if (known->second)
            known->second->Add(CleanedAddress(address));
        return;
    }
    // The map entry is made even when sizes stays null, so a later picture with the same key is
    // dropped rather than started again.
    std::shared_ptr<TNamedSizes>& sizes = pictureSizes_[key];
    if (candidates.size() > 1)
        sizes = std::make_shared<TNamedSizes>();
    // The file is named after the largest candidate, not the address the page shows.
    const std::string naturalName = PictureFileName(largest, TimeStamp, settings_.ReadableNames);
    // count_ counts only the starts the host reports as Started.
    if (host_.StartPicture(address, saveDir_, naturalName, pictures_, freeName_,
                           std::move(candidates), sizes) == TPictureStart::Started)
        ++count_;
}

void TPagePictureStarts::Start(const std::string& address)
{
    StartCandidates(address, CandidatesOf(address));
}

// A larger version first, then the thumbnail the page shows, as one picture.
void TPagePictureStarts::StartWithFallBack(const std::string& larger,
                                           const std::string& thumbnail, bool link)
{
    std::vector<TFullSizeCandidate> candidates = CandidatesOf(larger);
    // Only the larger address's own candidate, the last of its list, carries the link flag.
    // Thumbnail candidates whose Url is already listed are not added twice.
    candidates.back().Link = link;
    for (TFullSizeCandidate& candidate : CandidatesOf(thumbnail)) {
        const auto same = [&](const TFullSizeCandidate& c) { return c.Url == candidate.Url; };
        if (std::none_of(candidates.begin(), candidates.end(), same))
            candidates.push_back(std::move(candidate));
    }
    StartCandidates(thumbnail, std::move(candidates));
}

// With one file a picture, a thumbnail and the picture its link leads to are one.
void TPagePictureStarts::StartLinked(const std::string& link, const std::string& thumbnail)
{
    // A link that wraps no thumbnail starts from the link alone, its own candidate marked as a
    // link.
    if (thumbnail.empty()) {
        std::vector<TFullSizeCandidate> candidates = CandidatesOf(link);
        candidates.back().Link = true;
        StartCandidates(link, std::move(candidates));
    } else if (fullSize_) {
        StartWithFallBack(link, thumbnail, true);
    } else {
        // Without the full-size rules only the thumbnail is fetched.
        Start(thumbnail);
    }
}

void TPagePictureStarts::StartBehind(const std::string& fullSizePicture,
                                     const std::string& thumbnail)
{
    if (fullSizePicture.empty())
        Start(thumbnail);
    else
        StartWithFallBack(fullSizePicture, thumbnail, false);
}

void TPagePictureStarts::NameOtherScheme(const std::string& address)
{
    // Passes no name and no candidates.
    host_.StartPicture(address, saveDir_, std::string(), pictures_);
}
