#pragma once

#include "engine/download/CandidateChain.h"
#include "engine/run/Engine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a front end asks of one run.
struct TRunRequest {
    std::string Url;      // trimmed page address
    std::string SaveDir;  // trimmed folder
    // A picture whose file is already in the folder is not fetched again.
    bool NoClobber = false;
    // The page's script runs in the render helper first (with the settings' helper).
    bool Render = false;
    // The largest version of each picture the full-size rules name (with the settings').
    bool FullSize = true;
};

// Counters of one run, shared by the UI thread and the run's tasks.
struct TRunCounters {
    std::atomic<int32_t> PicTotal{0};
    std::atomic<int32_t> PicDone{0};
    std::atomic<int32_t> PicFailed{0};
    std::atomic<int32_t> PicSkipped{0};
    std::atomic<int64_t> BytesReceived{0};
    std::atomic<bool> ReadFinished{false};
};

// One collection run: its reader task and every download task hold it, so each reports to
// the run that started it, whatever run started after it.
class TCollectionRun : public std::enable_shared_from_this<TCollectionRun> {
public:
    TCollectionRun(TEngine& engine, TRunRequest request);
    TCollectionRun(const TCollectionRun&) = delete;
    TCollectionRun& operator=(const TCollectionRun&) = delete;

    // Counts as a task of the run while it lives, placed after what holds the run: its
    // front end waits for none to be left before the hand-over goes.
    class TTaskMark {
    public:
        explicit TTaskMark(TCollectionRun& run) : run_(run) { ++run_.tasks_; }
        ~TTaskMark() { --run_.tasks_; }
        TTaskMark(const TTaskMark&) = delete;
        TTaskMark& operator=(const TTaskMark&) = delete;

    private:
        TCollectionRun& run_;
    };
    // Any thread: the run's tasks (reader, downloads) still alive.
    int TasksLeft() const { return tasks_; }

    TEngine& Engine() const { return engine_; }
    const TSettings& Settings() const { return engine_.Settings; }
    const TRunRequest& Request() const { return request_; }
    const TRunCounters& Counters() const { return counters_; }
    TFullSizeTally& FullSizeTally() { return fullSizeTally_; }

    // Any thread (the window's stop button, the command line's Ctrl-C): start no further
    // picture, abort the reads and transfers under way and end every waiting picture now,
    // as failed; a picture still under way a moment later is failed by the run itself. The
    // run then ends as usual, its lists written and its count reported.
    void Stop();
    bool Cancelled() const { return cancelled_ || writeCapReached_; }
    // Raised by Stop: the run's HTTP clients watch it.
    const std::atomic<bool>& StopFlag() const { return cancelled_; }
    // Any thread: waits milliseconds, or only until the run stops.
    void WaitUnlessStopped(int milliseconds);
    // Any thread: counts bytes about to be written to the folder; false once they pass the
    // run's cap, which stops the run as Stop does, without counting it interrupted.
    bool WriteAllowed(int64_t bytes);
    bool WriteCapReached() const { return writeCapReached_; }

    // Any thread: picture bytes received.
    void AddBytes(int64_t bytes) { counters_.BytesReceived += bytes; }

    // Reader thread, before the picture's task can report: it is under way till it ends.
    void PictureStarted(const std::string& address, const std::string& path = {});
    void PageNotRead() { pageNotRead_ = true; }
    void ReadingFinished() { counters_.ReadFinished = true; }

    // UI thread. Each picture under way ends once: saved, failed or skipped; a later report
    // of it (one the stop has failed already) changes nothing.
    void ReaderEnded();
    // savedFrom: the larger version's address the file came from, when not address.
    void PictureSaved(const std::string& address, const std::string& path,
                      const TPictureFacts& facts = {}, const std::string& savedFrom = {});
    void PictureFailed(const std::string& address, const std::string& path,
                       const std::string& reason);
    // Fetched and turned away: logged with why, counted apart from saved and failed.
    void PictureSkipped(const std::string& address, const std::string& path,
                        const std::string& reason, const TPictureFacts& facts);
    // Fails every picture still under way as interrupted.
    void EndPicturesLeft();
    // Up to count pictures under way, the longest running first, with their seconds.
    std::vector<std::pair<std::string, double>> SlowestPictures(size_t count) const;
    // Every picture has ended after the reader did; the closing lines are logged. Any thread.
    bool Ended() const { return ended_; }
    TRunProgress Progress() const;
    TRunResult Result() const;

private:
    using TClock = std::chrono::steady_clock;
    struct TUnderWay {
        TClock::time_point start;
        std::string path;
    };
    // Takes the picture off the list under way; false when it is not on it.
    bool EndUnderWay(const std::string& address);
    void PictureEnded(const TPictureReport& report);
    void EndWhenDone();

    TEngine& engine_;
    const TRunRequest request_;
    TRunCounters counters_;
    TFullSizeTally fullSizeTally_;
    std::atomic<bool> cancelled_{false};
    std::mutex stopMutex_;
    std::condition_variable stopped_;  // told when the run stops
    std::atomic<int64_t> bytesWritten_{0};
    std::atomic<bool> writeCapReached_{false};
    std::atomic<bool> pageNotRead_{false};
    bool readerEnded_ = false;  // UI thread only
    std::atomic<bool> ended_{false};  // set on the UI thread
    mutable std::mutex underWayMutex_;
    std::multimap<std::string, TUnderWay> underWay_;
    std::atomic<bool> sweepPlanned_{false};
    std::atomic<int> tasks_{0};
};

// The text that closes every run's log, the same in the window and on the command line.
std::string ClosingLine(const TRunResult& result);

// Starts the reader task of a new run. Throws std::system_error when it cannot start.
std::shared_ptr<TCollectionRun> StartCollectionRun(TEngine& engine, TRunRequest request);
