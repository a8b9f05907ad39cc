#pragma once

#include "engine/page/FullSizeRules.h"

#include <map>
#include <memory>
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

// Sizes of one picture the page names after its task has started, for the task to fall back
// on: shared by the collector, which adds them, and the task, which takes them.
class TNamedSizes {
public:
    // Any thread.
    void Add(const std::string& address);
    // Those added since the last call.
    std::vector<std::string> Take();

private:
    std::mutex mutex_;
    std::vector<std::string> added_;
};

// The addresses one picture task asks in turn: the table's larger candidates, then the
// page's own address, which no tally drops.
class TCandidateChain {
public:
    // Just the page's own address.
    void Reset(const std::string& shown);
    // Further sizes the page names, asked for, the largest first, once the candidates the
    // rules made have failed.
    void SetNamedSizes(std::shared_ptr<TNamedSizes> sizes) { namedSizes_ = std::move(sizes); }
    // candidates end with the page's own address; tally may be null.
    void Reset(const std::string& shown, std::vector<TFullSizeCandidate> candidates,
               TFullSizeTally* tally);

    const std::string& Shown() const { return shown_; }
    const std::string& Current() const { return candidates_[at_].Url; }
    // Takes in the sizes the page has named since; the candidates not asked yet stay in order.
    void TakeNamedSizes();
    bool OnLast() const { return at_ + 1 >= candidates_.size(); }
    // Moves past candidates whose rule is dropped for the page's server; true when it moved.
    bool SkipDropped();
    // The same, only as far as the candidates on server go: for a task already let in there.
    bool SkipDroppedOn(const std::string& server);
    // The next candidate is one of the sizes the page names, not a rule's or a link's.
    bool PageSizeNext() const { return !OnLast() && at_ + 1 >= ownAt_; }
    // The current candidate is the page's link to the picture.
    bool OnLink() const { return candidates_[at_].Link; }
    // Asks url next (the picture of the page a link answered with), unless it is a candidate
    // already.
    void InsertNext(const std::string& url);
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
    size_t ownAt_ = 0;  // the page's own address: the sizes it names come from here on
    TShownSize shownSize_;
    TFullSizeTally* tally_ = nullptr;
    std::shared_ptr<TNamedSizes> namedSizes_;
};
