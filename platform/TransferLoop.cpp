#include "platform/TransferLoop.h"

#include "platform/OpenFileLimit.h"

#include <algorithm>

#include <condition_variable>
#include <mutex>
#include <system_error>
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
    CURLcode result = CURLE_OK;
    std::condition_variable ended;
};

class TTransferLoop {
public:
    explicit TTransferLoop(CURLM* multi) : multi_(multi) {}

    CURLcode Perform(CURL* easy)
    {
        TWaitingTransfer transfer;
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        std::unique_lock<std::mutex> lock(mutex_);
        incoming_.push_back(&transfer);
        curl_multi_wakeup(multi_);
        transfer.ended.wait(lock, [&] { return transfer.done; });
        return transfer.result;
    }

    void Run()
    {
        for (;;) {
            AddIncoming();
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
    void AddIncoming()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (TWaitingTransfer* transfer : incoming_) {
            if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK)
                EndLocked(*transfer, CURLE_FAILED_INIT);
        }
        incoming_.clear();
    }

    void End(CURL* easy, CURLcode result)
    {
        TWaitingTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        std::lock_guard<std::mutex> lock(mutex_);
        EndLocked(*transfer, result);
    }

    // Under the lock: the waiter cannot return, and free the transfer, before it is let go.
    static void EndLocked(TWaitingTransfer& transfer, CURLcode result)
    {
        transfer.result = result;
        transfer.done = true;
        transfer.ended.notify_one();
    }

    CURLM* multi_;
    std::mutex mutex_;
    std::vector<TWaitingTransfer*> incoming_;
};

TTransferLoop* StartLoop()
{
    CURLM* multi = curl_multi_init();
    if (!multi)
        return nullptr;
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, MostConnections());
    // Leaked on purpose, as its thread: clients may use it until the process ends.
    auto* loop = new TTransferLoop(multi);
    try {
        std::thread(&TTransferLoop::Run, loop).detach();
    } catch (const std::system_error&) {
        delete loop;
        curl_multi_cleanup(multi);
        return nullptr;
    }
    return loop;
}

}  // namespace

CURLcode PerformTransfer(CURL* easy)
{
    static TTransferLoop* loop = StartLoop();
    if (!loop)
        return curl_easy_perform(easy);
    return loop->Perform(easy);
}
