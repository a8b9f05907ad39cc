/*
 * Tracks one collection run from the reader's start to the closing log lines. The reader registers
 * each picture as under way. Download tasks then report it saved, failed or skipped on the UI
 * thread, and each report takes one entry off the list and checks whether the run is done. The run
 * ends once the reader has ended and every started picture has ended. Stop raises the cancel flag,
 * wakes waiting threads and plans one sweep task, which fails whatever is still under way after a
 * grace period.
 */
#include "engine/run/CollectionRun.h"

#include "engine/download/DownloadScheduler.h"
#include "engine/run/PageReader.h"
#include "engine/page/TextScan.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <iostream>

namespace {

const char* const kAllDone = "全部下载完成，请到保存目录下查看。";
const char* const kInterrupted = "已中断";

// A moment after its run's stop, ends every picture of the run that has not ended by then:
// a task gone astray must not hold the run open.
class TStopSweep : public TScheduledTask {
public:
    explicit TStopSweep(std::shared_ptr<TCollectionRun> run)
        : run_(std::move(run)), ofRun_(*run_)
    {
    }

    const std::string& ServerKey() const override
    {
        static const std::string kNone;
        return kNone;
    }
    // A run that has ended has nothing to sweep: the wait ends then.
    bool Stopping() const override { return run_->Ended(); }
    // The first step sets waited_ and asks to wait StopGraceMs; the scheduler may wake the task
    // sooner, because Stopping turns true once the run ends. The next step posts EndPicturesLeft
    // to the UI thread, where picture reports belong, unless the run has ended meanwhile.
    TTaskStep Step(TGatePlace*, TGateReport&) override
    {
        if (run_->Ended())
            return TTaskStep::End();
        if (!waited_) {
            waited_ = true;
            return TTaskStep::Wait(run_->Settings().Timings.StopGraceMs);
        }
        run_->Engine().Ui.Post([run = run_] { run->EndPicturesLeft(); });
        return TTaskStep::End();
    }

private:
    // Declared before ofRun_ so that it is built first: the initializer of ofRun_ dereferences it,
    // and with the order swapped it would read a still-empty pointer.
    const std::shared_ptr<TCollectionRun> run_;
    // Its front end waits for it before the hand-over goes.
    const TCollectionRun::TTaskMark ofRun_;
    bool waited_ = false;
};

}  // namespace

TCollectionRun::TCollectionRun(TEngine& engine, TRunRequest request)
    : engine_(engine),
      request_(std::move(request)),
      fullSizeTally_(engine.Settings.FullSize.RuleFailuresToDrop)
{
}

void TCollectionRun::Stop()
{
    {
        // The flag is set under stopMutex_ so that a thread in WaitUnlessStopped cannot test its
        // predicate, miss the notify and then sleep through the whole wait.
        std::lock_guard<std::mutex> lock(stopMutex_);
        cancelled_ = true;
    }
    stopped_.notify_all();
    engine_.Network.Scheduler.WakeStopping();
    // The pointer is empty when no shared_ptr owns the run any more, and then no sweep is planned.
    // The exchange lets only the first Stop plan a sweep, however many threads call it.
    const std::shared_ptr<TCollectionRun> self = weak_from_this().lock();
    if (!self || sweepPlanned_.exchange(true))
        return;
    // Refused once the scheduler has stopped: no task of it is left to go astray then.
    static_cast<void>(engine_.Network.Scheduler.Submit(std::make_unique<TStopSweep>(self)));
}

void TCollectionRun::PictureStarted(const std::string& address, const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(underWayMutex_);
        underWay_.emplace(address, TUnderWay{TClock::now(), path});
    }
    ++counters_.PicTotal;
    // Posted before the task can post its end, so the window hears of it first. A notice
    // the hand-over refuses costs the window only the picture's place in the page's order.
    try {
        engine_.Ui.Post([self = shared_from_this(), address] {
            self->engine_.Window.PictureStarted(address);
        });
    } catch (const std::exception& error) {
        std::cerr << "imgarner: the start of " << address << " was not shown: " << error.what()
                  << std::endl;
    }
}

// underWay_ is a multimap. For example, if address A is started twice, there are two entries; the
// first two reports of A return true, and a third finds no entry and returns false, so its caller
// counts nothing.
bool TCollectionRun::EndUnderWay(const std::string& address)
{
    std::lock_guard<std::mutex> lock(underWayMutex_);
    const auto entry = underWay_.find(address);
    if (entry == underWay_.end())
        return false;
    underWay_.erase(entry);
    return true;
}

void TCollectionRun::EndPicturesLeft()
{
    // The entries are copied under the lock and failed outside it, because PictureFailed calls
    // EndUnderWay, which takes underWayMutex_ again.
    std::vector<std::pair<std::string, std::string>> left;
    {
        std::lock_guard<std::mutex> lock(underWayMutex_);
        for (const auto& [address, picture] : underWay_)
            left.emplace_back(address, picture.path);
    }
    for (const auto& [address, path] : left)
        PictureFailed(address, path, kInterrupted);
}

bool TCollectionRun::WriteAllowed(int64_t bytes)
{
    // For example, with a cap of 100, 90 bytes already written and 20 asked for, fetch_add returns
    // 90; 110 passes the cap, so the write is refused and Cancelled turns true through
    // writeCapReached_. A cap of zero or less means no limit. Refused bytes stay counted.
    const int64_t cap = Settings().MaxRunBytes;
    if (cap <= 0 || bytesWritten_.fetch_add(bytes) + bytes <= cap)
        return true;
    {
        std::lock_guard<std::mutex> lock(stopMutex_);
        writeCapReached_ = true;
    }
    stopped_.notify_all();
    return false;
}

void TCollectionRun::WaitUnlessStopped(int milliseconds)
{
    std::unique_lock<std::mutex> lock(stopMutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [this] { return Cancelled(); });
}

void TCollectionRun::ReaderEnded()
{
    // The reader's end and the last picture's end can come in either order, and both call
    // EndWhenDone, so the run ends on whichever arrives second.
    readerEnded_ = true;
    engine_.Window.ReaderEnded();
    EndWhenDone();
}

void TCollectionRun::PictureSaved(const std::string& address, const std::string& path,
                                  const TPictureFacts& facts, const std::string& savedFrom)
{
    // A report of a picture that has already ended, for example one failed by the stop sweep,
    // returns here before any counter changes.
    if (!EndUnderWay(address))
        return;
    ++counters_.PicDone;
    PictureEnded({address, path, true, {}, false, request_.Url, facts, savedFrom});
}

void TCollectionRun::PictureFailed(const std::string& address, const std::string& path,
                                  const std::string& reason)
{
    if (!EndUnderWay(address))
        return;
    ++counters_.PicFailed;
    engine_.Window.AddLog(PictureFailedText(address, reason));
    PictureEnded({address, path, false, reason, false, request_.Url, {}, {}});
}

void TCollectionRun::PictureSkipped(const std::string& address, const std::string& path,
                                    const std::string& reason, const TPictureFacts& facts)
{
    if (!EndUnderWay(address))
        return;
    ++counters_.PicSkipped;
    engine_.Window.AddLog(address + " 已跳过：" + reason);
    PictureEnded({address, path, false, reason, true, request_.Url, facts, {}});
}

void TCollectionRun::PictureEnded(const TPictureReport& report)
{
    engine_.Window.PictureEnded(report);
    engine_.Window.ProgressChanged(Progress());
    EndWhenDone();
}

std::vector<std::pair<std::string, double>> TCollectionRun::SlowestPictures(size_t count) const
{
    std::vector<std::pair<std::string, double>> slowest;
    const auto now = TClock::now();
    {
        std::lock_guard<std::mutex> lock(underWayMutex_);
        for (const auto& [address, picture] : underWay_)
            slowest.emplace_back(address,
                                 std::chrono::duration<double>(now - picture.start).count());
    }
    // For example, count 3 with five pictures under way moves only the three longest-running ones
    // to the front, in descending seconds, and drops the rest. Count 3 with two under way returns
    // both.
    const size_t shown = std::min(count, slowest.size());
    std::partial_sort(slowest.begin(), slowest.begin() + shown, slowest.end(),
                      [](const auto& a, const auto& b) { return a.second > b.second; });
    slowest.resize(shown);
    return slowest;
}

TRunProgress TCollectionRun::Progress() const
{
    TRunProgress progress;
    progress.Started = counters_.PicTotal;
    progress.Saved = counters_.PicDone;
    progress.Failed = counters_.PicFailed;
    progress.Skipped = counters_.PicSkipped;
    progress.Bytes = counters_.BytesReceived;
    return progress;
}

TRunResult TCollectionRun::Result() const
{
    TRunResult result;
    result.Pictures = Progress();
    result.PageRead = counters_.ReadFinished && !pageNotRead_;
    // Only Stop's flag is read here, so a run stopped by the byte cap is not reported as
    // interrupted.
    result.Interrupted = cancelled_;
    return result;
}

void TCollectionRun::EndWhenDone()
{
    if (ended_ || !readerEnded_)
        return;
    const TRunProgress progress = Progress();
    // Until the reader ends it may still start pictures, so the counts are not final. For example,
    // with 5 started and 4 ended the method returns here, and the fifth picture's report calls it
    // again.
    if (progress.Ended() < progress.Started)
        return;
    ended_ = true;
    if (sweepPlanned_)
        engine_.Network.Scheduler.WakeStopping();
    const TRunResult result = Result();
    engine_.Window.AddLog(kAllDone);
    engine_.Window.AddLog(ClosingLine(result));
    engine_.Window.DownloadFinished(result);
}

std::string ClosingLine(const TRunResult& result)
{
    const TRunProgress& pictures = result.Pictures;
    std::string line = "已保存 " + std::to_string(pictures.Saved) + " 张图片，失败 "
                       + std::to_string(pictures.Failed) + " 张";
    if (pictures.Skipped > 0)
        line += "，跳过 " + std::to_string(pictures.Skipped) + " 张";
    // Each prefix goes in front of the existing text, so an interrupted run with an unread page
    // shows the interrupted prefix first, then the unread one, then the counts.
    if (!result.PageRead)
        line = "网页未能完整读取，" + line;
    if (result.Interrupted)
        line = "已中断，" + line;
    return line;
}

std::shared_ptr<TCollectionRun> StartCollectionRun(TEngine& engine, TRunRequest request)
{
    auto run = std::make_shared<TCollectionRun>(engine, std::move(request));
    // The reader is created with new because it frees itself once it ends, as its Execute sets
    // free-on-terminate. Only a Start that throws leaves the reader to be deleted here before the
    // error is rethrown.
    auto* reader = new TPageReader(run);
    reader->SetUrl(run->Request().Url);
    reader->SetSaveDir(run->Request().SaveDir);
    reader->SetOnTerminate([run] { run->ReaderEnded(); });
    try {
        reader->Start();
    } catch (...) {
        delete reader;
        throw;
    }
    return run;
}
