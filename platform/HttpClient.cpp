#include "HttpClient.h"

#include "RequestTarget.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <curl/curl.h>

namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* kAcceptHeader = "Accept: text/html, */*";
constexpr const char* kContentTypeHeader = "Content-Type: text/html";

using TClock = std::chrono::steady_clock;

// Up to this much of an announced body is reserved at once; a larger body grows as it comes.
constexpr curl_off_t kMaxReservedBytes = 64 * 1024 * 1024;

struct TTransfer {
    CURL* curl = nullptr;
    std::string* body;
    bool reserved = false;
    std::string statusLine;
    TClock::time_point lastActivity;
    std::chrono::milliseconds readTimeout;
    bool timedOut = false;
    bool outOfMemory = false;
};

// Growing a picture's buffer chunk by chunk copied it again and again into fresh pages.
void ReserveAnnouncedBody(TTransfer& transfer)
{
    transfer.reserved = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
        || length <= 0)
        return;
    try {
        transfer.body->reserve(transfer.body->size()
                               + static_cast<size_t>(std::min(length, kMaxReservedBytes)));
    } catch (const std::exception&) {
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    // Nothing may be thrown through libcurl: a body too large for memory ends the transfer.
    try {
        if (!transfer->reserved)
            ReserveAnnouncedBody(*transfer);
        transfer->body->append(data, size * count);
    } catch (const std::exception&) {
        transfer->outOfMemory = true;
        return 0;
    }
    transfer->lastActivity = TClock::now();
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    std::string line(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        transfer->statusLine = line;
    }
    transfer->lastActivity = TClock::now();
    return size * count;
}

// libcurl's low-speed limit averages over seconds; this aborts once no byte has come
// for the read time-out.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<TTransfer*>(context);
    if (TClock::now() - transfer->lastActivity > transfer->readTimeout) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

}  // namespace

THttpClient::THttpClient(int readTimeoutMs)
    : curl_(curl_easy_init()), readTimeoutMs_(readTimeoutMs)
{
    if (!curl_)
        throw EHttpError("Unable to create HTTP client");
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
}

THttpClient::~THttpClient()
{
    curl_easy_cleanup(curl_);
}

std::string THttpClient::Get(const std::string& url)
{
    std::string body;
    Get(url, body);
    return body;
}

void THttpClient::Get(const std::string& url, std::string& buffer)
{
    const TRequestTarget request = TRequestTarget::FromUrl(url);

    TTransfer transfer;
    transfer.curl = curl_;
    transfer.body = &buffer;
    transfer.readTimeout = std::chrono::milliseconds(readTimeoutMs_);
    transfer.lastActivity = TClock::now();

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, kAcceptHeader);
    headers = curl_slist_append(headers, kContentTypeHeader);
    char errorText[CURL_ERROR_SIZE] = {0};

    // The cookie store matches cookie paths against the address's path, so it gets the
    // real one; the request line still carries the target byte for byte.
    const std::string address = request.origin + request.target.substr(1);

    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_REQUEST_TARGET, request.target.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(readTimeoutMs_));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    if (transfer.timedOut)
        throw EHttpError("Read timed out.");
    if (transfer.outOfMemory)
        throw EHttpError("Out of memory while reading the response.");
    if (result != CURLE_OK)
        throw EHttpError(errorText[0] ? errorText : curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw EHttpError(transfer.statusLine);
}
