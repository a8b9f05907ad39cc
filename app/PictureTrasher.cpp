#include "app/PictureTrasher.h"

#include "app/PictureTrash.h"

namespace {

// Results handed back together, so that a large batch costs the window few turns.
constexpr size_t kResultsPerPost = 200;

}  // namespace

TPictureTrasher::TPictureTrasher(QObject& context, TMoved moved, std::function<void()> finished)
    : moved_(std::move(moved)), finished_(std::move(finished)), results_(context)
{
    mover_.setMaxThreadCount(1);
}

TPictureTrasher::~TPictureTrasher()
{
    mover_.clear();
    mover_.waitForDone();
}

void TPictureTrasher::Move(std::vector<std::pair<int, QString>> files)
{
    busy_ = true;
    // The pool waits for its task before the trasher goes, and what it posted goes with it.
    mover_.start([this, files = std::move(files)] {
        TResults results;
        for (size_t at = 0; at < files.size(); ++at) {
            results.emplace_back(files[at].first, MoveToTrash(files[at].second));
            const bool last = at + 1 == files.size();
            if (results.size() == kResultsPerPost || last) {
                results_.Post([this, results, last] { Moved(results, last); });
                results.clear();
            }
        }
        if (files.empty())
            results_.Post([this] { Moved({}, true); });
    });
}

void TPictureTrasher::Moved(const TResults& results, bool last)
{
    for (const auto& [row, moved] : results)
        moved_(row, moved);
    if (!last)
        return;
    busy_ = false;
    finished_();
}
