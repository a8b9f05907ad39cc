/*
 * Runs GET requests on one libcurl easy handle through a TTransferLoop. Start passes a request to
 * the loop with a completion callback. The blocking Get overloads go through Wait, which parks the
 * calling thread until that callback runs. A body held in a string is capped by maxHeldBytes, and
 * a streamed one by maxStreamedBytes. The handle's cookie store persists across requests, and
 * NoteResponse records the type, length, connect time and protocol of the latest response.
 */
#include "platform/HttpClient.h"

#include "platform/HttpHop.h"
#include "platform/HttpShare.h"
#include "platform/TransferLoop.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <curl/curl.h>

std::vector<std::string> THttpClient::Cookies() const
{
    std::vector<std::string> lines;
    curl_slist* cookies = nullptr;
    // When curl cannot give the cookie list, the result is empty.
    if (curl_easy_getinfo(curl_, CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        return lines;
    for (const curl_slist* cookie = cookies; cookie; cookie = cookie->next)
        lines.emplace_back(cookie->data);
    // The list curl hands back belongs to the caller, so it is freed once copied.
    curl_slist_free_all(cookies);
    return lines;
}

void THttpClient::AddCookies(const std::vector<std::string>& lines)
{
    // Each line goes to the handle's cookie store as given, in order.
    for (const std::string& line : lines)
        curl_easy_setopt(curl_, CURLOPT_COOKIELIST, line.c_str());
}

void THttpClient::SetExtras(const THttpExtras& extras)
{
    // Headers are replaced as a whole, not merged with earlier ones.
    extraHeaders_ = extras.headers;
    // Each file named adds to the store, which starts empty.
    if (!extras.cookieFile.empty())
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, extras.cookieFile.c_str());
}

THttpClient::THttpClient(TTransferLoop& loop, int readTimeoutMs, const THttpLimits& limits)
    : loop_(loop), curl_(curl_easy_init()), readTimeoutMs_(readTimeoutMs), limits_(limits)
{
    if (!curl_)
        throw std::runtime_error("Unable to create HTTP client");
    CURL* c = curl_;
    // An empty file name turns on curl's cookie engine without reading any file.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    if (CURLSH* share = loop_.Share())
        curl_easy_setopt(c, CURLOPT_SHARE, share);
    // The list must outlive the handle's use of it, so it is freed only in the destructor.
    for (const std::string& entry : limits_.connectTo)
        connectTo_ = curl_slist_append(connectTo_, entry.c_str());
    if (connectTo_)
        curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo_);
    // A value of zero or less keeps curl's default buffer size.
    if (limits_.receiveBufferBytes > 0)
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, limits_.receiveBufferBytes);
    // An unset or empty SSL_CERT_FILE leaves curl's default CA store.
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile);
    // Dot segments such as "../" are sent as written, not squashed.
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    // No signals are used for timeouts, which a threaded program needs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Bodies arrive as sent: no codings asked for, neither content nor transfer ones.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(c, CURLOPT_TRANSFER_ENCODING, 0L);
    // Redirects are followed here, one request each, so the first keeps its target as written.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The read timeout also bounds connecting.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(readTimeoutMs_));
    UseTransferCallbacks(c);
}

THttpClient::~THttpClient()
{
    // The handle is cleaned up before the connect-to list it points at is freed.
    curl_easy_cleanup(curl_);
    curl_slist_free_all(connectTo_);
}

TResult<std::string, THttpError> THttpClient::Get(const std::string& url)
{
    std::string body;
    if (TOutcome got = Get(url, body); !got)
        return Unexpected(got.Error());
    return body;
}

THttpClient::TOutcome THttpClient::Get(const std::string& url, std::string& buffer)
{
    // The sink never refuses data; the body's size is left to the maxHeldBytes limit passed on.
    TBodySink sink = [&buffer](const char* data, size_t size) {
        buffer.append(data, size);
        return true;
    };
    return Wait(url, std::move(sink), limits_.maxHeldBytes, &buffer);
}

THttpClient::TOutcome THttpClient::Get(const std::string& url, const TBodySink& sink)
{
    return Wait(url, sink, limits_.maxStreamedBytes, nullptr);
}

void THttpClient::Start(const std::string& url, TBodySink sink, TDone done)
{
    Begin(url, std::move(sink), limits_.maxStreamedBytes, nullptr, std::move(done));
}

// A GET on the loop, this thread waiting for its end.
THttpClient::TOutcome THttpClient::Wait(const std::string& url, TBodySink sink,
                                        int64_t maxBytes, std::string* heldBody)
{
    // These live on this frame and the callback refers to them, so Wait cannot return before the
    // callback has finished with them.
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<TOutcome> outcome;
    Begin(url, std::move(sink), maxBytes, heldBody, [&](TOutcome result) {
        // Under the lock: the waiter cannot leave, and free these, before it is woken.
        std::lock_guard<std::mutex> lock(mutex);
        outcome = std::move(result);
        ended.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers a callback that ran before the wait began.
    ended.wait(lock, [&] { return outcome.has_value(); });
    return std::move(*outcome);
}

void THttpClient::NoteResponse(const std::string& contentType, int64_t contentLength)
{
    contentType_ = contentType;
    contentLength_ = contentLength;
    curl_off_t connectUs = 0;
    curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connectUs);
    long newConnections = 0;
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &newConnections);
    // Example: a new connection reporting 0 µs becomes 1 µs, so a nonzero time always means a
    // fresh connection; a reused one gives 0.
    connectTime_ = newConnections > 0
                       ? std::chrono::microseconds(std::max<curl_off_t>(connectUs, 1))
                       : std::chrono::microseconds(0);
    long version = 0;
    curl_easy_getinfo(curl_, CURLINFO_HTTP_VERSION, &version);
    // Only HTTP/2 counts as multiplexed; HTTP/1.x gives false.
    multiplexed_ = version == CURL_HTTP_VERSION_2_0;
}
