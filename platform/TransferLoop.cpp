#include "platform/TransferLoop.h"

#include "platform/HttpShare.h"
#include "platform/OpenFileLimit.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <chrono>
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
// Streams an HTTP/2 connection of the first lane carries at once at most: what nginx allows
// by default, above libcurl's 100. That lane has no bound on connections, since HTTP/1
// requests take one each, and libcurl opens a new connection for every request beyond
// what the server allows on one. So a server's first connection starts with the least
// RFC 9113 asks servers to allow and is given more, like TCP's slow start, each time its
// last stream was carried, until a request had to open a connection of its own.
constexpr long kFirstLaneStreams = 128;
constexpr int kFirstLaneStreamsAtFirst = 100;
// The second lane carries an HTTP/2 server's further requests over one connection, as many
// at once as the server allows up to this; libcurl holds back any beyond.
constexpr long kSecondLaneStreams = 128;

using TLoopClock = std::chrono::steady_clock;

}  // namespace

// One multi handle and the thread that runs it.
class TTransferLoop::TMulti {
public:
    // At most streams on an HTTP/2 connection, and mostPerServer connections to one
    // server (0: no bound).
    TMulti(long streams, long mostPerServer)
    {
        multi_ = curl_multi_init();
        if (!multi_)
            throw std::runtime_error("no multi handle");
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, MostConnections());
        curl_multi_setopt(multi_, CURLMOPT_MAX_CONCURRENT_STREAMS, streams);
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, mostPerServer);
        try {
            thread_ = std::thread(&TMulti::Run, this);
        } catch (...) {
            curl_multi_cleanup(multi_);
            throw;
        }
    }

    ~TMulti()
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
        paused_.clear();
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

    // On this loop's thread, from a callback of easy that pauses it.
    void ResumeAfter(CURL* easy, int milliseconds)
    {
        paused_.emplace(TLoopClock::now() + std::chrono::milliseconds(milliseconds), easy);
    }

    // The loop whose thread this is; null on any other thread.
    static thread_local TMulti* current;

private:
    void Run()
    {
        current = this;
        for (;;) {
            if (!TakeRequests())
                return;
            ResumeDue();
            int running = 0;
            curl_multi_perform(multi_, &running);
            if (!EndFinished())
                return;
            curl_multi_poll(multi_, nullptr, 0, WaitMs(), nullptr);
        }
    }

    // Resumes the paused transfers whose time has come; a resumed one may pause again at once.
    void ResumeDue()
    {
        std::vector<CURL*> due;
        const auto now = TLoopClock::now();
        while (!paused_.empty() && paused_.begin()->first <= now) {
            due.push_back(paused_.begin()->second);
            paused_.erase(paused_.begin());
        }
        for (CURL* easy : due)
            curl_easy_pause(easy, CURLPAUSE_CONT);
    }

    // libcurl knows nothing of a transfer's resume time: the wait ends by then.
    int WaitMs() const
    {
        if (paused_.empty())
            return kMostWaitMs;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(paused_.begin()->first -
                                                                        TLoopClock::now());
        return static_cast<int>(std::clamp<long long>(left.count(), 0, kMostWaitMs));
    }

    // Runs the ends of finished transfers; false once the loop is stopping. A connection
    // that carried one request at a time is free as its transfer ends: the request that
    // end started goes out on it before the next end runs.
    bool EndFinished()
    {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            long version = 0;
            curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
            curl_multi_remove_handle(multi_, easy);
            End(easy, result);
            if (version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3)
                continue;
            if (!TakeRequests())
                return false;
            int running = 0;
            curl_multi_perform(multi_, &running);
        }
        return true;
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
        for (auto at = paused_.begin(); at != paused_.end();)
            at = at->second == easy ? paused_.erase(at) : std::next(at);
        const auto found = running_.find(easy);
        if (found == running_.end())
            return;
        TEnd end = std::move(found->second);
        running_.erase(found);
        end(result);
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::pair<CURL*, TEnd>> incoming_;
    std::map<CURL*, TEnd> running_;  // added to the multi handle and not yet ended
    std::multimap<TLoopClock::time_point, CURL*> paused_;  // by when each resumes
};

thread_local TTransferLoop::TMulti* TTransferLoop::TMulti::current = nullptr;

// Every request takes the first lane but an HTTP/2 server's beyond what one connection of
// it carries, which take the second: so such a server has two connections in all.
class TTransferLoop::TRouting {
public:
    TRouting() : first_(kFirstLaneStreams, 0), second_(kSecondLaneStreams, 1) {}

    void Start(CURL* easy, const std::string& url, TEnd end)
    {
        std::string server = HttpsServerOf(url);
        if (server.empty()) {
            first_.Start(easy, std::move(end));
            return;
        }
        int streamsBefore = 0;
        if (TakeFirstLane(server, streamsBefore)) {
            first_.Start(easy, [this, easy, streamsBefore, server = std::move(server),
                                end = std::move(end)](CURLcode result) {
                LeaveFirstLane(server, easy, streamsBefore);
                end(result);
            });
        } else {
            second_.Start(easy, std::move(end));
        }
    }

    CURLSH* Share() const { return share_.Handle(); }

    bool Multiplexes(const std::string& url)
    {
        const std::string server = HttpsServerOf(url);
        if (server.empty())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = servers_.find(server);
        return found != servers_.end() && found->second.multiplexing;
    }

private:
    // An https server's requests in the first lane.
    struct TServerLane {
        int inFlight = 0;
        bool multiplexing = false;  // it spoke HTTP/2
        int streams = kFirstLaneStreamsAtFirst;  // what its first connection is given
        int probe = 4;              // streams added when the last one was carried
        bool limitSeen = false;     // a request beyond them needed a connection
    };

    // streamsBefore: the requests the server's multiplexed connection carried as this one
    // joined them, -1 while it is not known to multiplex.
    bool TakeFirstLane(const std::string& server, int& streamsBefore)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        TServerLane& lane = servers_[server];
        if (lane.multiplexing && lane.inFlight >= lane.streams)
            return false;
        streamsBefore = lane.multiplexing ? lane.inFlight : -1;
        ++lane.inFlight;
        return true;
    }

    void LeaveFirstLane(const std::string& server, CURL* easy, int streamsBefore)
    {
        long version = 0;
        long newConnections = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
        std::lock_guard<std::mutex> lock(mutex_);
        TServerLane& lane = servers_[server];
        --lane.inFlight;
        if (version != CURL_HTTP_VERSION_2_0)
            return;
        if (!lane.multiplexing || streamsBefore < 0) {
            lane.multiplexing = true;
            return;
        }
        if (newConnections > 0 && streamsBefore > 0) {
            // The connection was full: the server allows no more than it then carried.
            lane.streams = std::min(lane.streams, streamsBefore);
            lane.limitSeen = true;
        } else if (!lane.limitSeen && streamsBefore + 1 >= lane.streams &&
                   lane.streams < kFirstLaneStreams) {
            lane.streams = static_cast<int>(std::min<long>(lane.streams + lane.probe,
                                                           kFirstLaneStreams));
            lane.probe *= 2;
        }
    }

    // Declared first: the handles share it until both multi handles are gone.
    THttpShare share_;
    std::mutex mutex_;
    std::map<std::string, TServerLane> servers_;  // by "host:port"
    TMulti first_;
    TMulti second_;
};

TTransferLoop::TTransferLoop() : routing_(std::make_unique<TRouting>()) {}

TTransferLoop::~TTransferLoop() = default;

void TTransferLoop::Start(CURL* easy, const std::string& url, TEnd end)
{
    routing_->Start(easy, url, std::move(end));
}

CURLSH* TTransferLoop::Share() const
{
    return routing_->Share();
}

bool TTransferLoop::Multiplexes(const std::string& url) const
{
    return routing_->Multiplexes(url);
}

bool TTransferLoop::ResumeAfter(CURL* easy, int milliseconds)
{
    if (!TMulti::current)
        return false;
    TMulti::current->ResumeAfter(easy, milliseconds);
    return true;
}

int TTransferLoop::StreamsPerConnection()
{
    return static_cast<int>(kFirstLaneStreams);
}

int TTransferLoop::MultiplexedMost()
{
    return static_cast<int>(kFirstLaneStreams + kSecondLaneStreams);
}
