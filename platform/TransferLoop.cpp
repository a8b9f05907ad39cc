#include "platform/TransferLoop.h"

#include "platform/HttpShare.h"
#include "platform/OpenFileLimit.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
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

}  // namespace

class TTransferLoop::TState {
public:
    TState()
    {
        multi_ = curl_multi_init();
        if (!multi_)
            throw std::runtime_error("no multi handle");
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, MostConnections());
        try {
            thread_ = std::thread(&TState::Run, this);
        } catch (...) {
            curl_multi_cleanup(multi_);
            throw;
        }
    }

    ~TState()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        // What is left never ran to its end: its owners hear so, on this thread now.
        std::vector<std::pair<CURL*, TEnd>> left(incoming_.begin(), incoming_.end());
        incoming_.clear();
        for (auto& [easy, end] : running_) {
            curl_multi_remove_handle(multi_, easy);
            left.emplace_back(easy, std::move(end));
        }
        running_.clear();
        for (auto& [easy, end] : left)
            end(CURLE_ABORTED_BY_CALLBACK);
        curl_multi_cleanup(multi_);
    }

    void Start(CURL* easy, TEnd end)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_) {
            lock.unlock();
            end(CURLE_ABORTED_BY_CALLBACK);
            return;
        }
        incoming_.emplace_back(easy, std::move(end));
        curl_multi_wakeup(multi_);
    }

    CURLSH* Share() const { return share_.Handle(); }

private:
    void Run()
    {
        for (;;) {
            if (!TakeRequests())
                return;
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

    // False once the loop is stopping.
    bool TakeRequests()
    {
        std::vector<std::pair<CURL*, TEnd>> incoming;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return false;
            incoming.swap(incoming_);
        }
        for (auto& [easy, end] : incoming) {
            if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
                end(CURLE_FAILED_INIT);
            else
                running_.emplace(easy, std::move(end));
        }
        return true;
    }

    // Only this thread adds and ends transfers, so running_ needs no lock.
    void End(CURL* easy, CURLcode result)
    {
        const auto found = running_.find(easy);
        if (found == running_.end())
            return;
        TEnd end = std::move(found->second);
        running_.erase(found);
        end(result);
    }

    THttpShare share_;
    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::pair<CURL*, TEnd>> incoming_;
    std::map<CURL*, TEnd> running_;  // added to the multi handle and not yet ended
};

TTransferLoop::TTransferLoop() : state_(std::make_unique<TState>()) {}

TTransferLoop::~TTransferLoop() = default;

void TTransferLoop::Start(CURL* easy, TEnd end)
{
    state_->Start(easy, std::move(end));
}

CURLSH* TTransferLoop::Share() const
{
    return state_->Share();
}
