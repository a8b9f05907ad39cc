#include "platform/HttpClient.h"

#include "platform/AsciiText.h"
#include "platform/ExceptionText.h"
#include "platform/HttpFailure.h"
#include "platform/HttpHop.h"
#include "platform/RequestTarget.h"
#include "platform/RetryAfter.h"
#include "platform/TransferLoop.h"
#include "platform/UrlParts.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string_view>

namespace {

bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether one of lines has the header name of line (the text before its ':').
bool NamesSameHeader(const std::vector<std::string>& lines, const std::string& line)
{
    const size_t nameEnd = line.find(':');
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& other) {
        return other.size() > nameEnd && other[nameEnd] == ':'
               && StartsWithIgnoringAsciiCase(other, std::string_view(line).substr(0, nameEnd));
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

// What is left of the whole GET's time for one hop, 0 for no cap; nothing when none is.
std::optional<long> RemainingMs(bool hasDeadline, TTransferClock::time_point deadline)
{
    if (!hasDeadline)
        return 0;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TTransferClock::now());
    if (left.count() <= 0)
        return std::nullopt;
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

void THttpClient::Begin(const std::string& url, TBodySink sink, int64_t maxBytes,
                        std::string* heldBody, TDone done)
{
    effectiveUrl_ = url;
    sink_ = std::move(sink);
    done_ = std::move(done);
    // An address no request can be made of ends the GET as any failure does, through done.
    TResult<TRequestTarget> request = TRequestTarget::FromUrl(url);
    if (!request) {
        Finish(Unexpected(THttpError{request.Error().reason, THttpErrorKind::BadAddress}));
        return;
    }
    TOutcome started;
    try {
        hop_ = std::make_unique<THop>();
        THop& hop = *hop_;
        // The cookie store matches cookie paths against the address's path, so it gets the
        // real one; the request line still carries the target byte for byte.
        hop.url = request.Value().origin + request.Value().target.substr(1);
        if (request.Value().scheme != "http" || !HttpProxyConfigured())
            hop.target = request.Value().target;
        hop.hasDeadline = limits_.transferTimeoutMs > 0;
        hop.deadline =
            TTransferClock::now() + std::chrono::milliseconds(limits_.transferTimeoutMs);
        hop.maxBytes = maxBytes;
        hop.heldBody = heldBody;
        started = StartHop();
    } catch (...) {
        started = Unexpected(THttpError{ExceptionText(std::current_exception())});
    }
    if (!started)
        Finish(std::move(started));
}

// Ends the GET: the client is the caller's again once done runs.
void THttpClient::Finish(TOutcome outcome)
{
    hop_.reset();
    TDone done = std::move(done_);
    sink_ = nullptr;
    // Handed over, not shared: the outcome may be read on the receiver's thread at once.
    done(std::move(outcome));
}

// Sets the handle up for the hop's request and hands it to the loop; fails when the GET's
// time is up.
THttpClient::TOutcome THttpClient::StartHop()
{
    THop& hop = *hop_;
    const std::optional<long> remainingMs = RemainingMs(hop.hasDeadline, hop.deadline);
    if (!remainingMs)
        return Unexpected(THttpError{TookLongerThan(limits_.transferTimeoutMs) + ".",
                                     THttpErrorKind::TransferTimeout});
    hop.transfer = TTransfer();
    TTransfer& transfer = hop.transfer;
    transfer.curl = curl_;
    transfer.sink = &sink_;
    if (sink_ && pace_.holdMs)
        transfer.pace = &pace_;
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
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, *remainingMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    PointCallbacksAt(c, transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, hop.errorText);
    // An https request waits for a connection that may carry it beside others (HTTP/2)
    // rather than opening its own while that one is still being set up.
    const bool https = WrittenScheme(hop.url) == "https";
    curl_easy_setopt(c, CURLOPT_PIPEWAIT, https ? 1L : 0L);
    loop_.Start(c, hop.url, [this](CURLcode result) { EndHop(result); });
    return {};
}

// On the loop's thread: the next hop, or the GET's end.
void THttpClient::EndHop(int curlResult)
{
    const auto result = static_cast<CURLcode>(curlResult);
    TOutcome outcome;
    // Nothing may escape to the loop: what is thrown here ends the GET with its text.
    try {
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
        NoteResponse(hop_->transfer.contentType, hop_->transfer.contentLength);
        const THop& hop = *hop_;
        const std::optional<THttpError> failure =
            TransferFailure(result, hop.transfer, hop.errorText,
                            hop.hasDeadline && TTransferClock::now() >= hop.deadline,
                            limits_.transferTimeoutMs);
        if (failure) {
            outcome = Unexpected(*failure);
        } else if (const TResult<bool, THttpError> follow = FollowAnswer(); !follow) {
            outcome = Unexpected(follow.Error());
        } else if (follow.Value()) {
            outcome = StartHop();
            if (outcome)
                return;
        }
    } catch (...) {
        outcome = Unexpected(THttpError{ExceptionText(std::current_exception())});
    }
    Finish(std::move(outcome));
}

TResult<bool, THttpError> THttpClient::FollowAnswer()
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
        return Unexpected(THttpError{hop.transfer.statusLine, THttpErrorKind::Status,
                                     static_cast<int>(status), retryAfter});
    if (hop.redirects == kMaxRedirects)
        return Unexpected(THttpError{"Too many redirects: more than "
                                         + std::to_string(kMaxRedirects) + ", the last to "
                                         + location,
                                     THttpErrorKind::TooManyRedirects, static_cast<int>(status),
                                     retryAfter});
    ++hop.redirects;
    hop.url = location;
    hop.target.clear();
    effectiveUrl_ = hop.url;
    return true;
}

