#include "platform/TransferLoop.h"

#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// libcurl closes an idle connection when it has more connections than this, busy ones
// included: a quarter of the open files, as many as the downloads may have at once.
long MostConnections()
{
    return std::clamp(SoftOpenFileLimit() / 4, 16L, 1024L);
}

// libcurl's own timers shorten the wait; this only bounds it.
constexpr int kMostWaitMs = 1000;

struct TWaitingTransfer {
    CURL* easy = nullptr;
    bool done = false;
    bool serveAsked = false;
    CURLcode result = CURLE_OK;
    std::condition_variable changed;
};

class TTransferLoop {
public:
    explicit TTransferLoop(CURLM* multi) : multi_(multi) {}

    CURLcode Perform(CURL* easy, const std::function<void()>& serve)
    {
        TWaitingTransfer transfer;
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        // The loop holds the transfer until it ends: nothing may leave this frame before.
        std::exception_ptr serveError;
        std::unique_lock<std::mutex> lock(mutex_);
        incoming_.push_back(&transfer);
        curl_multi_wakeup(multi_);
        for (;;) {
            transfer.changed.wait(lock, [&] { return transfer.done || transfer.serveAsked; });
            if (!transfer.serveAsked)
                break;
            transfer.serveAsked = false;
            if (serve && !serveError) {
                lock.unlock();
                try {
                    serve();
                } catch (...) {
                    // A transfer left paused now waits for its time cap.
                    serveError = std::current_exception();
                }
                lock.lock();
            }
        }
        if (serveError)
            std::rethrow_exception(serveError);
        return transfer.result;
    }

    void Wake(CURL* easy)
    {
        TWaitingTransfer* transfer = TransferOf(easy);
        std::lock_guard<std::mutex> lock(mutex_);
        transfer->serveAsked = true;
        transfer->changed.notify_one();
    }

    // A paused transfer may end (its time cap, a broken connection) before its owner asks.
    void Resume(CURL* easy)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_.count(easy) == 0)
            return;
        resumed_.push_back(easy);
        curl_multi_wakeup(multi_);
    }

    void Run()
    {
        for (;;) {
            TakeRequests();
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(multi_, easy);
                End(easy, result);
            }
            curl_multi_poll(multi_, nullptr, 0, kMostWaitMs, nullptr);
        }
    }

private:
    static TWaitingTransfer* TransferOf(CURL* easy)
    {
        TWaitingTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        return transfer;
    }

    void TakeRequests()
    {
        std::vector<CURL*> resumed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (TWaitingTransfer* transfer : incoming_) {
                if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK)
                    EndLocked(*transfer, CURLE_FAILED_INIT);
                else
                    running_.insert(transfer->easy);
            }
            incoming_.clear();
            resumed.swap(resumed_);
        }
        // Only running transfers are resumed: Resume skips one that has ended, and End drops
        // what was asked for it before; only this thread ends them.
        for (CURL* easy : resumed)
            curl_easy_pause(easy, CURLPAUSE_CONT);
    }

    void End(CURL* easy, CURLcode result)
    {
        TWaitingTransfer* transfer = TransferOf(easy);
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(easy);
        resumed_.erase(std::remove(resumed_.begin(), resumed_.end(), easy), resumed_.end());
        EndLocked(*transfer, result);
    }

    // Under the lock: the waiter cannot return, and free the transfer, before it is let go.
    static void EndLocked(TWaitingTransfer& transfer, CURLcode result)
    {
        transfer.result = result;
        transfer.done = true;
        transfer.changed.notify_one();
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::vector<TWaitingTransfer*> incoming_;
    std::vector<CURL*> resumed_;
    std::set<CURL*> running_;  // added to the multi handle and not yet ended
};

// Throws when the multi handle or its thread cannot be made; a later call tries again.
TTransferLoop* StartLoop()
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        throw std::runtime_error("no multi handle");
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, MostConnections());
    // Leaked on purpose, as its thread: clients may use it until the process ends.
    auto* loop = new TTransferLoop(multi);
    try {
        std::thread(&TTransferLoop::Run, loop).detach();
    } catch (...) {
        delete loop;
        curl_multi_cleanup(multi);
        throw;
    }
    return loop;
}

TTransferLoop* Loop()
{
    static TTransferLoop* loop = StartLoop();
    return loop;
}

}  // namespace

CURLcode PerformTransfer(CURL* easy, const std::function<void()>& serve)
{
    TTransferLoop* loop = nullptr;
    try {
        loop = Loop();
    } catch (const std::exception&) {
        return CURLE_FAILED_INIT;
    }
    return loop->Perform(easy, serve);
}

void WakeTransferOwner(CURL* easy)
{
    Loop()->Wake(easy);
}

void ResumeTransfer(CURL* easy)
{
    Loop()->Resume(easy);
}
