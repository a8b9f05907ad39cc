#include "platform/HttpTransfer.h"

#include "platform/AsciiText.h"
#include "platform/ExceptionText.h"
#include "platform/TransferLoop.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// An announced body gets at most this much reserved up front; a false length costs no more.
constexpr curl_off_t kMaxReservedBytes = 1024 * 1024;
// A redirect's or an error's body is skipped; past this much the connection is given up.
constexpr int64_t kMaxSkippedBytes = 1024 * 1024;
// A body in a transfer coding libcurl undoes (gzip, deflate) that was never asked for may
// grow at most this many times over the bytes that arrived.
constexpr int64_t kMaxDecodedGrowth = 100;

// A paced transfer holds its piece at most this long before it looks at its stop flag again.
constexpr int kMostHoldMs = 50;

constexpr const char* kOutOfMemory = "Out of memory while reading the response.";

// Nothing may be thrown through libcurl: what escaped is kept for the caller, and the
// transfer ends.
size_t KeepEscaped(TTransfer& transfer, std::string text)
{
    transfer.escaped = std::move(text);
    return 0;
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
    value = LowerAscii(std::move(value));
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
        if (c != ' ' && !IsControlByte(c))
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

// Whether the piece waits its turn: the transfer is paused and its loop resumes it later.
bool HeldBack(TTransfer& transfer)
{
    const int holdMs = transfer.pace->holdMs();
    return holdMs > 0 &&
           TTransferLoop::ResumeAfter(transfer.curl, std::min(holdMs, kMostHoldMs));
}

size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    transfer->lastActivity = TTransferClock::now();
    try {
        if (!transfer->bodyChecked)
            CheckBodyDestination(*transfer);
        if (!transfer->deliver) {
            transfer->skipped += static_cast<int64_t>(bytes);
            transfer->skipAborted = transfer->skipped > kMaxSkippedBytes;
            return transfer->skipAborted ? 0 : bytes;
        }
        if (transfer->pace) {
            if (transfer->stop && transfer->stop->load()) {
                transfer->stopped = true;
                return 0;
            }
            if (HeldBack(*transfer))
                return CURL_WRITEFUNC_PAUSE;
        }
        if (PassesCaps(*transfer, bytes)) {
            transfer->tooLarge = true;
            return 0;
        }
        if (!(*transfer->sink)(data, bytes)) {
            transfer->sinkRefused = true;
            return 0;
        }
        if (transfer->pace)
            transfer->pace->took(bytes);
    } catch (const std::bad_alloc&) {
        return KeepEscaped(*transfer, kOutOfMemory);
    } catch (...) {
        return KeepEscaped(*transfer, ExceptionText(std::current_exception()));
    }
    transfer->delivered += static_cast<int64_t>(bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<TTransfer*>(context);
    const size_t bytes = size * count;
    transfer->lastActivity = TTransferClock::now();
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
        } else if (StartsWithIgnoringAsciiCase(line, "Retry-After:")) {
            transfer->retryAfter = TrimLineEnd(line.substr(12));
        } else if (StartsWithIgnoringAsciiCase(line, "Transfer-Encoding:")) {
            transfer->coded = transfer->coded || NamesCoding(line.substr(18));
        } else if (StartsWithIgnoringAsciiCase(line, "Content-Type:")) {
            transfer->contentType = MediaTypeOf(line.substr(13));
        } else if (StartsWithIgnoringAsciiCase(line, "Content-Length:")) {
            transfer->contentLength = std::strtoll(line.c_str() + 15, nullptr, 10);
        }
    } catch (const std::bad_alloc&) {
        return KeepEscaped(*transfer, kOutOfMemory);
    } catch (...) {
        return KeepEscaped(*transfer, ExceptionText(std::current_exception()));
    }
    return bytes;
}

// The idle clock starts once the connection stands: connecting has its own time-out.
int OnConnected(void* context, char*, char*, int, int)
{
    auto* transfer = static_cast<TTransfer*>(context);
    transfer->connected = true;
    transfer->lastActivity = TTransferClock::now();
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
    const auto idle = TTransferClock::now() - transfer->lastActivity;
    if (transfer->connected && idle > transfer->readTimeout) {
        transfer->readTimedOut = true;
        return 1;
    }
    return 0;
}

}  // namespace

void UseTransferCallbacks(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
}

void PointCallbacksAt(CURL* curl, TTransfer& transfer)
{
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

int StatusCodeOf(const std::string& statusLine)
{
    const size_t blank = statusLine.find(' ');
    if (blank == std::string::npos)
        return 0;
    return std::atoi(statusLine.c_str() + blank + 1);
}
