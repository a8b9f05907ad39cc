#pragma once

#include "engine/page/FullSizeRules.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// How the full-size rules fare on each server in one run: a rule that failed so many times
// in a row there is not tried there again, so a site where it does not apply costs a few
// requests rather than one a picture.
class TFullSizeTally {
public:
    explicit TFullSizeTally(int failuresToDrop) : failuresToDrop_(failuresToDrop) {}

    // Any thread.
    bool Dropped(const std::string& server, const std::string& rule) const;
    void Failed(const std::string& server, const std::string& rule);
    void Succeeded(const std::string& server, const std::string& rule);

private:
    const int failuresToDrop_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, int> failuresInRow_;
};

// The addresses one picture task asks in turn: the table's larger candidates, then the
// page's own address, which no tally drops.
class TCandidateChain {
public:
    // Just the page's own address.
    void Reset(const std::string& shown);
    // candidates end with the page's own address; tally may be null.
    void Reset(const std::string& shown, std::vector<TFullSizeCandidate> candidates,
               TFullSizeTally* tally);

    const std::string& Shown() const { return shown_; }
    const std::string& Current() const { return candidates_[at_].Url; }
    bool OnLast() const { return at_ + 1 >= candidates_.size(); }
    // Moves past candidates whose rule is dropped for the page's server; true when it moved.
    bool SkipDropped();
    // The same, only as far as the candidates on server go: for a task already let in there.
    bool SkipDroppedOn(const std::string& server);
    // The current candidate failed: on to the next one the tally allows; false at the end.
    bool Next();
    // The current candidate gave the picture.
    void Succeeded();
    // A picture from the current candidate is to be measured against the page's own.
    bool ChecksSize() const { return !OnLast() && shownSize_.Known(); }
    // A picture of width x height from the current candidate is smaller than the page's own.
    bool Smaller(int width, int height) const;

private:
    std::string shown_;
    std::string server_;  // of the page's own address: where the tally counts
    std::vector<TFullSizeCandidate> candidates_{TFullSizeCandidate{}};
    size_t at_ = 0;
    TShownSize shownSize_;
    TFullSizeTally* tally_ = nullptr;
};
