#include "engine/download/PictureFetch.h"

#include "platform/HttpClient.h"

#include <exception>

namespace {

bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

// A connection that fails before any answer is how an overloaded server turns clients away.
bool IsConnectFailure(const EHttpError& error)
{
    switch (error.Kind()) {
    case THttpErrorKind::ConnectRefused:
    case THttpErrorKind::ConnectTimeout:
        return true;
    case THttpErrorKind::ConnectionReset:
        return error.StatusCode() == 0;
    default:
        return false;
    }
}

}  // namespace

TFetchOutcome FetchPicture(THttpClient& client, const std::string& url,
                           const TPictureSink& sink)
{
    TFetchOutcome outcome;
    bool stopped = false;
    const THttpClient::TBodySink watched = [&](const char* data, size_t size) {
        stopped = !sink(data, size);
        return !stopped;
    };
    try {
        client.Get(url, watched);
        outcome.kind = TFetchOutcome::TKind::Whole;
        return outcome;
    } catch (const EHttpError& error) {
        outcome.reason = error.what();
        outcome.status = error.StatusCode();
        if (stopped)
            outcome.kind = TFetchOutcome::TKind::Stopped;
        else if (error.Kind() == THttpErrorKind::Status && IsBusyStatus(error.StatusCode()))
            outcome.kind = TFetchOutcome::TKind::BusyStatus;
        else if (IsConnectFailure(error))
            outcome.kind = TFetchOutcome::TKind::ConnectFailure;
        outcome.retryAfterSeconds = error.RetryAfterSeconds();
        return outcome;
    } catch (const std::exception& error) {
        outcome.reason = error.what();
        return outcome;
    }
}
