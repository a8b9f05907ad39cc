#include "engine/download/PictureFetch.h"

#include "platform/HttpClient.h"

#include <memory>

namespace {

bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

// Answers that say the address itself is wrong or closed to us; 408, 425, 429 and the 5xx
// ones tell of a moment and are asked again.
bool IsPermanentStatus(int status)
{
    switch (status) {
    case 400: case 401: case 403: case 404: case 405: case 410: case 414: case 451:
        return true;
    default:
        return false;
    }
}

bool IsPermanent(const THttpError& error)
{
    if (error.kind == THttpErrorKind::Certificate || error.kind == THttpErrorKind::BadAddress)
        return true;
    return error.kind == THttpErrorKind::Status && IsPermanentStatus(error.statusCode);
}

// A connection that fails before any answer is how an overloaded server turns clients away.
bool IsConnectFailure(const THttpError& error)
{
    switch (error.kind) {
    case THttpErrorKind::ConnectRefused:
    case THttpErrorKind::ConnectTimeout:
        return true;
    case THttpErrorKind::ConnectionReset:
        return error.statusCode == 0;
    default:
        return false;
    }
}

// How a GET ended, in the download task's terms; stopped when the sink said stop.
TFetchOutcome OutcomeOf(const THttpClient::TOutcome& ended, bool stopped)
{
    TFetchOutcome outcome;
    if (ended) {
        outcome.kind = TFetchOutcome::TKind::Whole;
        return outcome;
    }
    const THttpError& error = ended.Error();
    outcome.reason = error.message;
    outcome.status = error.statusCode;
    if (stopped || error.kind == THttpErrorKind::Stopped)
        outcome.kind = TFetchOutcome::TKind::Stopped;
    else if (IsPermanent(error))
        outcome.kind = TFetchOutcome::TKind::Permanent;
    else if (error.kind == THttpErrorKind::Status && IsBusyStatus(error.statusCode))
        outcome.kind = TFetchOutcome::TKind::BusyStatus;
    else if (IsConnectFailure(error))
        outcome.kind = TFetchOutcome::TKind::ConnectFailure;
    outcome.connectTimedOut = error.kind == THttpErrorKind::ConnectTimeout;
    outcome.retryAfterSeconds = error.retryAfterSeconds;
    return outcome;
}

}  // namespace

void StartPictureFetch(THttpClient& client, const std::string& url, TPictureSink sink,
                       std::function<void(TFetchOutcome)> ended)
{
    auto stopped = std::make_shared<bool>(false);
    THttpClient::TBodySink watched = [stopped, sink = std::move(sink)](const char* data,
                                                                       size_t size) {
        *stopped = !sink(data, size);
        return !*stopped;
    };
    client.Start(url, std::move(watched),
                 [stopped, ended = std::move(ended)](THttpClient::TOutcome outcome) {
                     ended(OutcomeOf(outcome, *stopped));
                 });
}
