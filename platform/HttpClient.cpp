#include "platform/HttpClient.h"

#include "platform/HttpShare.h"
#include "platform/RequestTarget.h"
#include "platform/RetryAfter.h"
#include "platform/TransferLoop.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <new>
#include <strings.h>
#include <curl/curl.h>

namespace {


using TClock = std::chrono::steady_clock;

// An announced body gets at most this much reserved up front; a false length costs no more.
constexpr curl_off_t kMaxReservedBytes = 1024 * 1024;
// A redirect's or an error's body is skipped; past this much the connection is given up.
constexpr int64_t kMaxSkippedBytes = 1024 * 1024;
// A body in a transfer coding libcurl undoes (gzip, deflate) that was never asked for may
// grow at most this many times over the bytes that arrived.
constexpr int64_t kMaxDecodedGrowth = 100;
constexpr const char* kCodedTooLarge = "compressed body too large";

// State of one request and its response, shared with libcurl's callbacks.
struct TTransfer {
    CURL* curl = nullptr;
    const THttpClient::TBodySink* sink = nullptr;
    std::string* reserveIn = nullptr;
    int64_t maxBytes = 0;
    int64_t delivered = 0;
    int64_t skipped = 0;
    bool bodyChecked = false;  // whether this response's body goes to the sink is known
    bool deliver = false;
    std::string statusLine;
    std::string retryAfter;
    std::string contentType;
    int64_t contentLength = -1;
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
    bool connected = false;
    TClock::time_point lastActivity;
    std::chrono::milliseconds readTimeout{0};
    bool readTimedOut = false;
    bool tooLarge = false;
    bool coded = false;  // the body comes in a transfer coding other than chunked
    bool sinkRefused = false;
    bool skipAborted = false;
    std::exception_ptr sinkError;
};

bool IsHttps(const std::string& url)
{
    return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

// The code of a status line ("HTTP/1.1 200 OK"); 0 when there is none.
int StatusCodeOf(const std::string& statusLine)
{
    const size_t blank = statusLine.find(' ');
    if (blank == std::string::npos)
        return 0;
    return std::atoi(statusLine.c_str() + blank + 1);
}

std::string TrimLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// A Transfer-Encoding value that names more than "chunked" (any case, blanks, commas).
bool NamesCoding(std::string value)
{
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = 0;
    while ((at = value.find("chunked", at)) != std::string::npos)
        value.replace(at, 7, "");
    return value.find_first_not_of(" \t,\r\n") != std::string::npos;
}

// A decoded body may not pass its cap; a coded one, also not kMaxDecodedGrowth times what
// arrived.
bool PassesCaps(TTransfer& transfer, size_t bytes)
{
    const int64_t total = transfer.delivered + static_cast<int64_t>(bytes);
    if (transfer.maxBytes > 0 && total > transfer.maxBytes)
        return true;
    if (!transfer.coded)
        return false;
    curl_off_t arrived = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_SIZE_DOWNLOAD_T, &arrived);
    return total > kMaxDecodedGrowth * static_cast<int64_t>(arrived);
}

// "text/html" of " text/html; charset=utf-8\r\n"; no control byte is kept.
std::string MediaTypeOf(const std::string& value)
{
    std::string type;
    for (const char c : value.substr(0, value.find(';'))) {
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F)
            type += c;
    }
    return type;
}

void ReserveAnnouncedBody(TTransfer& transfer)
{
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
        || length <= 0)
        return;
    transfer.reserveIn->reserve(transfer.reserveIn->size()
                                + static_cast<size_t>(std::min(length, kMaxReservedBytes)));
}

void CheckBodyDestination(TTransfer& transfer)
{
    transfer.bodyChecked = true;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.deliver = status >= 200 && status <= 299;
    if (transfer.deliver && transfer.reserveIn)
        ReserveAnnouncedBody(transfer);
}

size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    transfer->lastActivity = TClock::now();
    // Nothing may be thrown through libcurl: a failure is kept and raised after the transfer.
    try {
        if (!transfer->bodyChecked)
            CheckBodyDestination(*transfer);
        if (!transfer->deliver) {
            transfer->skipped += static_cast<int64_t>(bytes);
            transfer->skipAborted = transfer->skipped > kMaxSkippedBytes;
            return transfer->skipAborted ? 0 : bytes;
        }
        if (PassesCaps(*transfer, bytes)) {
            transfer->tooLarge = true;
            return 0;
        }
        if (!(*transfer->sink)(data, bytes)) {
            transfer->sinkRefused = true;
            return 0;
        }
    } catch (...) {
        transfer->sinkError = std::current_exception();
        return 0;
    }
    transfer->delivered += static_cast<int64_t>(bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    transfer->lastActivity = TClock::now();
    try {
        const std::string line(data, bytes);
        if (line.compare(0, 5, "HTTP/") == 0) {
            // Each response of the exchange (an interim 1xx too) starts afresh.
            transfer->statusLine = TrimLineEnd(line);
            transfer->retryAfter.clear();
            transfer->contentType.clear();
            transfer->contentLength = -1;
            transfer->bodyChecked = false;
            transfer->coded = false;
        } else if (strncasecmp(line.c_str(), "Retry-After:", 12) == 0) {
            transfer->retryAfter = TrimLineEnd(line.substr(12));
        } else if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) == 0) {
            transfer->coded = transfer->coded || NamesCoding(line.substr(18));
        } else if (strncasecmp(line.c_str(), "Content-Type:", 13) == 0) {
            transfer->contentType = MediaTypeOf(line.substr(13));
        } else if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
            transfer->contentLength = std::strtoll(line.c_str() + 15, nullptr, 10);
        }
    } catch (...) {
        transfer->sinkError = std::current_exception();
        return 0;
    }
    return bytes;
}

// The idle clock starts once the connection stands: connecting has its own time-out.
int OnConnected(void* context, char*, char*, int, int)
{
    auto* transfer = static_cast<TTransfer*>(context);
    transfer->connected = true;
    transfer->lastActivity = TClock::now();
    return CURL_PREREQFUNC_OK;
}

// libcurl's low-speed limit averages over seconds; this aborts once no byte has come
// for the read time-out.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<TTransfer*>(context);
    if (transfer->stop && transfer->stop->load()) {
        transfer->stopped = true;
        return 1;
    }
    if (transfer->connected && TClock::now() - transfer->lastActivity > transfer->readTimeout) {
        transfer->readTimedOut = true;
        return 1;
    }
    return 0;
}

THttpErrorKind KindOf(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_CONNECT:
        return THttpErrorKind::ConnectRefused;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return THttpErrorKind::ConnectionReset;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return THttpErrorKind::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return THttpErrorKind::Tls;
    case CURLE_FILESIZE_EXCEEDED:
        return THttpErrorKind::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
        return THttpErrorKind::TooManyRedirects;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return THttpErrorKind::BadAddress;
    default:
        return THttpErrorKind::Other;
    }
}

// The request an address names; an address that names none says so as a bad address.
TRequestTarget RequestTargetOf(const std::string& url)
{
    try {
        return TRequestTarget::FromUrl(url);
    } catch (const EHttpError& error) {
        throw EHttpError(error.what(), THttpErrorKind::BadAddress);
    }
}

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether one of lines has the header name of line (the text before its ':').
bool NamesSameHeader(const std::vector<std::string>& lines, const std::string& line)
{
    const size_t nameEnd = line.find(':');
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& other) {
        return other.size() > nameEnd && other[nameEnd] == ':' &&
               strncasecmp(other.c_str(), line.c_str(), nameEnd) == 0;
    });
}

bool HasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Through a plain HTTP proxy the request line must carry the whole address, which libcurl
// writes only when it builds the target itself.
bool HttpProxyConfigured()
{
    return HasEnv("http_proxy") || HasEnv("all_proxy") || HasEnv("ALL_PROXY");
}

}  // namespace

EHttpError::EHttpError(const std::string& message, THttpErrorKind kind, int statusCode,
                       int retryAfterSeconds)
    : std::runtime_error(message),
      kind_(kind),
      statusCode_(statusCode),
      retryAfterSeconds_(retryAfterSeconds)
{
}

// One request of a GET: the first, or one that follows a redirect.
struct THttpClient::THop {
    std::string url;
    std::string target;  // sent byte for byte when not empty
    TTransfer transfer;
    TClock::time_point deadline;
    bool hasDeadline = false;
    int redirects = 0;
    int64_t maxBytes = 0;
    std::string* heldBody = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};

    ~THop() { curl_slist_free_all(headers); }
};

std::vector<std::string> THttpClient::Cookies() const
{
    std::vector<std::string> lines;
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(curl_, CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        return lines;
    for (const curl_slist* cookie = cookies; cookie; cookie = cookie->next)
        lines.emplace_back(cookie->data);
    curl_slist_free_all(cookies);
    return lines;
}

void THttpClient::AddCookies(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        curl_easy_setopt(curl_, CURLOPT_COOKIELIST, line.c_str());
}

void THttpClient::SetExtras(const THttpExtras& extras)
{
    extraHeaders_ = extras.headers;
    // Each file named adds to the store, which starts empty.
    if (!extras.cookieFile.empty())
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, extras.cookieFile.c_str());
}

THttpClient::THttpClient(TTransferLoop& loop, int readTimeoutMs, const THttpLimits& limits)
    : loop_(loop), curl_(curl_easy_init()), readTimeoutMs_(readTimeoutMs), limits_(limits)
{
    if (!curl_)
        throw EHttpError("Unable to create HTTP client");
    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
    if (CURLSH* share = loop_.Share())
        curl_easy_setopt(c, CURLOPT_SHARE, share);
    for (const std::string& entry : limits_.connectTo)
        connectTo_ = curl_slist_append(connectTo_, entry.c_str());
    if (connectTo_)
        curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo_);
    if (limits_.receiveBufferBytes > 0)
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, limits_.receiveBufferBytes);
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Bodies arrive as sent: no codings asked for, neither content nor transfer ones.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(c, CURLOPT_TRANSFER_ENCODING, 0L);
    // Redirects are followed here, one request each, so the first keeps its target as written.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(readTimeoutMs_));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
}

THttpClient::~THttpClient()
{
    curl_easy_cleanup(curl_);
    curl_slist_free_all(connectTo_);
}

std::string THttpClient::Get(const std::string& url)
{
    std::string body;
    Get(url, body);
    return body;
}

void THttpClient::Get(const std::string& url, std::string& buffer)
{
    TBodySink sink = [&buffer](const char* data, size_t size) {
        buffer.append(data, size);
        return true;
    };
    Wait(url, std::move(sink), limits_.maxHeldBytes, &buffer);
}

void THttpClient::Get(const std::string& url, const TBodySink& sink)
{
    Wait(url, sink, limits_.maxStreamedBytes, nullptr);
}

void THttpClient::Start(const std::string& url, TBodySink sink, TDone done)
{
    Begin(url, std::move(sink), limits_.maxStreamedBytes, nullptr, std::move(done));
}

// A GET on the loop, this thread waiting for its end.
void THttpClient::Wait(const std::string& url, TBodySink sink, int64_t maxBytes,
                       std::string* heldBody)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    Begin(url, std::move(sink), maxBytes, heldBody, [&](std::exception_ptr error) {
        // Under the lock: the waiter cannot leave, and free these, before it is woken.
        std::lock_guard<std::mutex> lock(mutex);
        failure = std::move(error);
        done = true;
        ended.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

void THttpClient::Begin(const std::string& url, TBodySink sink, int64_t maxBytes,
                        std::string* heldBody, TDone done)
{
    effectiveUrl_ = url;
    sink_ = std::move(sink);
    done_ = std::move(done);
    // An address no request can be made of ends the GET as any failure does, through done.
    try {
        const TRequestTarget request = RequestTargetOf(url);
        hop_ = std::make_unique<THop>();
        THop& hop = *hop_;
        // The cookie store matches cookie paths against the address's path, so it gets the
        // real one; the request line still carries the target byte for byte.
        hop.url = request.origin + request.target.substr(1);
        if (request.scheme != "http" || !HttpProxyConfigured())
            hop.target = request.target;
        hop.hasDeadline = limits_.transferTimeoutMs > 0;
        hop.deadline = TClock::now() + std::chrono::milliseconds(limits_.transferTimeoutMs);
        hop.maxBytes = maxBytes;
        hop.heldBody = heldBody;
        StartHop();
    } catch (...) {
        hop_.reset();
        TDone finished = std::move(done_);
        finished(std::current_exception());
    }
}

namespace {

std::string TookLongerThan(int64_t capMs)
{
    return "Transfer took longer than " + std::to_string(capMs) + " ms";
}

// What is left of the whole GET's time for one hop, 0 for no cap; throws when nothing is.
long RemainingMs(bool hasDeadline, TClock::time_point deadline, int64_t capMs)
{
    if (!hasDeadline)
        return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0)
        throw EHttpError(TookLongerThan(capMs) + ".", THttpErrorKind::TransferTimeout);
    return static_cast<long>(left.count());
}

// The request headers of a hop: the user's own stand in place of the program's of the
// same name.
curl_slist* HeaderLines(const THttpRequestHeaders& own, const std::vector<std::string>& extra)
{
    curl_slist* headers = nullptr;
    const std::string accept = "Accept: " + own.accept;
    if (!own.accept.empty() && !NamesSameHeader(extra, accept))
        headers = curl_slist_append(headers, accept.c_str());
    const std::string referer = "Referer: " + own.referer;
    if (!own.referer.empty() && !NamesSameHeader(extra, referer))
        headers = curl_slist_append(headers, referer.c_str());
    for (const std::string& line : extra)
        headers = curl_slist_append(headers, line.c_str());
    return headers;
}

}  // namespace

// Sets the handle up for the hop's request and hands it to the loop; throws when the
// GET's time is up.
void THttpClient::StartHop()
{
    THop& hop = *hop_;
    const long remainingMs =
        RemainingMs(hop.hasDeadline, hop.deadline, limits_.transferTimeoutMs);
    hop.transfer = TTransfer();
    TTransfer& transfer = hop.transfer;
    transfer.curl = curl_;
    transfer.sink = &sink_;
    transfer.reserveIn = hop.heldBody;
    transfer.maxBytes = hop.maxBytes;
    transfer.readTimeout = std::chrono::milliseconds(readTimeoutMs_);
    transfer.stop = stop_;
    curl_slist_free_all(hop.headers);
    hop.headers = HeaderLines(headers_, extraHeaders_);
    hop.errorText[0] = 0;

    CURL* c = curl_;
    // A redirect may lead to another server, farther away: only the first hop's connect
    // is held to the caller's time.
    const bool heldConnect = hop.redirects == 0 && limits_.connectTimeoutMs > 0;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     heldConnect ? limits_.connectTimeoutMs : static_cast<long>(readTimeoutMs_));
    curl_easy_setopt(c, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(c, CURLOPT_REQUEST_TARGET, hop.target.empty() ? nullptr : hop.target.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, hop.headers);
    curl_easy_setopt(c, CURLOPT_USERAGENT,
                     headers_.userAgent.empty() ? nullptr : headers_.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, remainingMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hop.errorText);
    // An https request waits for a connection that may carry it beside others (HTTP/2)
    // rather than opening its own while that one is still being set up.
    curl_easy_setopt(c, CURLOPT_PIPEWAIT, IsHttps(hop.url) ? 1L : 0L);
    loop_.Start(c, hop.url, [this](CURLcode result) { EndHop(result); });
}

// On the loop's thread: the next hop, or the GET's end.
void THttpClient::EndHop(int curlResult)
{
    const auto result = static_cast<CURLcode>(curlResult);
    std::exception_ptr failure;
    try {
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
        NoteResponse(hop_->transfer.contentType, hop_->transfer.contentLength);
        ThrowFailure(result);
        if (FollowAnswer()) {
            StartHop();
            return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    hop_.reset();
    TDone done = std::move(done_);
    sink_ = nullptr;
    // Handed over, not shared: the failure may be read on the receiver's thread at once.
    done(std::move(failure));
}

bool THttpClient::FollowAnswer()
{
    THop& hop = *hop_;
    if (hop.redirects > 0) {
        char* effective = nullptr;
        if (curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK
            && effective)
            effectiveUrl_ = effective;
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299)
        return false;
    char* location = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_REDIRECT_URL, &location);
    const int retryAfter = ParseRetryAfter(hop.transfer.retryAfter, std::time(nullptr));
    if (!IsFollowedRedirect(status) || !location || !*location)
        throw EHttpError(hop.transfer.statusLine, THttpErrorKind::Status,
                         static_cast<int>(status), retryAfter);
    if (hop.redirects == kMaxRedirects)
        throw EHttpError("Too many redirects: more than " + std::to_string(kMaxRedirects)
                             + ", the last to " + location,
                         THttpErrorKind::TooManyRedirects, static_cast<int>(status),
                         retryAfter);
    ++hop.redirects;
    hop.url = location;
    hop.target.clear();
    effectiveUrl_ = hop.url;
    return true;
}

// Throws for every failure of the hop's transfer but a status.
void THttpClient::ThrowFailure(int curlResult) const
{
    const auto result = static_cast<CURLcode>(curlResult);
    const THop& hop = *hop_;
    const TTransfer& transfer = hop.transfer;
    // Failures after the status line keep its code: the server did answer.
    const int status = StatusCodeOf(transfer.statusLine);
    if (transfer.sinkError) {
        try {
            std::rethrow_exception(transfer.sinkError);
        } catch (const std::bad_alloc&) {
            throw EHttpError("Out of memory while reading the response.",
                             THttpErrorKind::Other, status);
        }
    }
    if (transfer.stopped)
        throw EHttpError("Transfer stopped.", THttpErrorKind::Stopped, status);
    if (transfer.readTimedOut)
        throw EHttpError("Read timed out.", THttpErrorKind::ReadTimeout, status);
    if ((transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) && transfer.coded)
        throw EHttpError(kCodedTooLarge, THttpErrorKind::TooLarge, status);
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError("Response body larger than " + std::to_string(transfer.maxBytes)
                             + " bytes.",
                         THttpErrorKind::TooLarge, status);
    if (transfer.sinkRefused)
        throw EHttpError("Transfer stopped by its receiver.", THttpErrorKind::Other, status);
    if (result == CURLE_ABORTED_BY_CALLBACK && !transfer.stopped && !transfer.readTimedOut)
        throw EHttpError("Transfer abandoned: the network is shutting down.",
                         THttpErrorKind::Stopped, status);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.skipAborted))
        return;

    const std::string message = hop.errorText[0] ? hop.errorText : curl_easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT) {
        if (transfer.connected || (hop.hasDeadline && TClock::now() >= hop.deadline))
            throw EHttpError(TookLongerThan(limits_.transferTimeoutMs) + ": " + message,
                             THttpErrorKind::TransferTimeout, status);
        throw EHttpError("Connection timed out: " + message, THttpErrorKind::ConnectTimeout);
    }
    const THttpErrorKind kind = KindOf(result);
    if (kind == THttpErrorKind::Tls || kind == THttpErrorKind::Certificate)
        throw EHttpError("TLS failure: " + message, kind, status);
    throw EHttpError(message, kind, status);
}

void THttpClient::NoteResponse(const std::string& contentType, int64_t contentLength)
{
    contentType_ = contentType;
    contentLength_ = contentLength;
    curl_off_t connectUs = 0;
    curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connectUs);
    long newConnections = 0;
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &newConnections);
    connectTime_ = newConnections > 0
                       ? std::chrono::microseconds(std::max<curl_off_t>(connectUs, 1))
                       : std::chrono::microseconds(0);
    long version = 0;
    curl_easy_getinfo(curl_, CURLINFO_HTTP_VERSION, &version);
    multiplexed_ = version == CURL_HTTP_VERSION_2_0;
}
