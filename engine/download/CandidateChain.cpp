/*
 * Keeps, for one picture task, the ordered addresses to try, and counts rule failures per server
 * across the run. TFullSizeTally counts failures in a row per server and rule under a mutex.
 * TNamedSizes carries sizes from the collector thread to the task. TCandidateChain walks its
 * candidates by index, reports each rule-made candidate's outcome to the tally, skips dropped
 * rules and merges newly named sizes before each step.
 */
#include "engine/download/CandidateChain.h"

#include "engine/download/DownloadScheduler.h"

#include <algorithm>

bool TFullSizeTally::Dropped(const std::string& server, const std::string& rule) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = failuresInRow_.find({server, rule});
    // With failuresToDrop_ 3, the third failure in a row drops the rule; a pair never counted is
    // not dropped.
    return found != failuresInRow_.end() && found->second >= failuresToDrop_;
}

void TFullSizeTally::Failed(const std::string& server, const std::string& rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++failuresInRow_[{server, rule}];
}

void TFullSizeTally::Succeeded(const std::string& server, const std::string& rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Once dropped a rule stays dropped: answers still under way do not bring it back.
    int& failures = failuresInRow_[{server, rule}];
    if (failures < failuresToDrop_)
        failures = 0;
}

void TNamedSizes::Add(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    added_.push_back(address);
}

std::vector<std::string> TNamedSizes::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(added_);
}

void TCandidateChain::TakeNamedSizes()
{
    if (!namedSizes_)
        return;
    bool added = false;
    // Addresses already in the chain, from a rule, a link or an earlier take, are skipped so none
    // is asked twice.
    for (std::string& address : namedSizes_->Take()) {
        const bool known =
            std::any_of(candidates_.begin(), candidates_.end(),
                        [&](const TFullSizeCandidate& c) { return c.Url == address; });
        if (known)
            continue;
        // The largest size the page names is the one a larger version must beat.
        const TShownSize size = ShownSizeOf(address);
        if (size.Known() && (!shownSize_.Known() || shownSize_.Smaller(size)))
            shownSize_ = size;
        candidates_.push_back({std::move(address), ""});
        added = true;
    }
    if (!added)
        return;
    // The page's own sizes not asked yet, the largest first; the rules' and the links'
    // candidates before them.
    const auto first = candidates_.begin() + static_cast<long>(std::max(at_ + 1, ownAt_));
    // The comparator orders sizes descending; being stable, it keeps equal or unmeasured sizes in
    // the order the page named them.
    std::stable_sort(first, candidates_.end(),
                     [](const TFullSizeCandidate& a, const TFullSizeCandidate& b) {
                         return ShownSizeOf(b.Url).Smaller(ShownSizeOf(a.Url));
                     });
}

void TCandidateChain::Reset(const std::string& shown)
{
    Reset(shown, {{shown, ""}}, nullptr);
}

void TCandidateChain::Reset(const std::string& shown, std::vector<TFullSizeCandidate> candidates,
                            TFullSizeTally* tally)
{
    shown_ = shown;
    server_ = ServerKeyOf(shown);
    candidates_ = std::move(candidates);
    // An empty list still gets the shown address, so at_ and ownAt_ always index a real candidate.
    if (candidates_.empty())
        candidates_.push_back({shown, ""});
    at_ = 0;
    ownAt_ = candidates_.size() - 1;
    tally_ = tally;
    // Sizes are measured only when there is something besides the page's own address to try.
    shownSize_ = candidates_.size() > 1 ? ShownSizeOf(shown) : TShownSize{};
}

void TCandidateChain::InsertNext(const std::string& url)
{
    const bool known = std::any_of(candidates_.begin(), candidates_.end(),
                                   [&](const TFullSizeCandidate& c) { return c.Url == url; });
    if (known)
        return;
    // Placed right after the current candidate, so the next call to Next asks it first.
    candidates_.insert(candidates_.begin() + static_cast<long>(at_) + 1, {url, ""});
    // In place of a link that was the page's own address, its page's picture is.
    if (ownAt_ >= at_)
        ++ownAt_;
}

bool TCandidateChain::SkipDropped()
{
    const size_t from = at_;
    // Stops on the last candidate and on any without a rule, so links, named sizes and the page's
    // own address are never skipped.
    while (!OnLast() && tally_ && !candidates_[at_].Rule.empty() &&
           tally_->Dropped(server_, candidates_[at_].Rule))
        ++at_;
    return at_ != from;
}

bool TCandidateChain::SkipDroppedOn(const std::string& server)
{
    const size_t from = at_;
    while (!OnLast() && tally_ && !candidates_[at_].Rule.empty() &&
           tally_->Dropped(server_, candidates_[at_].Rule) &&
           ServerKeyOf(candidates_[at_ + 1].Url) == server)
        ++at_;
    return at_ != from;
}

bool TCandidateChain::Next()
{
    TakeNamedSizes();
    if (OnLast())
        return false;
    // Only rule-made candidates count in the tally, and they count against the page's server, not
    // the candidate's.
    if (tally_ && !candidates_[at_].Rule.empty())
        tally_->Failed(server_, candidates_[at_].Rule);
    ++at_;
    SkipDropped();
    return true;
}

void TCandidateChain::Succeeded()
{
    if (tally_ && !candidates_[at_].Rule.empty())
        tally_->Succeeded(server_, candidates_[at_].Rule);
}

bool TCandidateChain::Smaller(int width, int height) const
{
    // On the last candidate nothing counts as smaller: the page's own address is kept whatever its
    // size.
    return !OnLast() && shownSize_.LargerThan(width, height);
}
