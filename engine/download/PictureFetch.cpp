#include "engine/download/PictureFetch.h"

#include "platform/HttpClient.h"

#include <exception>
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

bool IsPermanent(const EHttpError& error)
{
    if (error.Kind() == THttpErrorKind::Certificate || error.Kind() == THttpErrorKind::BadAddress)
        return true;
    return error.Kind() == THttpErrorKind::Status && IsPermanentStatus(error.StatusCode());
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

// The outcome of a GET that failed with failure (none: the body arrived whole); stopped
// when the sink said stop.
TFetchOutcome OutcomeOf(std::exception_ptr failure, bool stopped)
{
    TFetchOutcome outcome;
    if (!failure) {
        outcome.kind = TFetchOutcome::TKind::Whole;
        return outcome;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const EHttpError& error) {
        outcome.reason = error.what();
        outcome.status = error.StatusCode();
        if (stopped || error.Kind() == THttpErrorKind::Stopped)
            outcome.kind = TFetchOutcome::TKind::Stopped;
        else if (IsPermanent(error))
            outcome.kind = TFetchOutcome::TKind::Permanent;
        else if (error.Kind() == THttpErrorKind::Status && IsBusyStatus(error.StatusCode()))
            outcome.kind = TFetchOutcome::TKind::BusyStatus;
        else if (IsConnectFailure(error))
            outcome.kind = TFetchOutcome::TKind::ConnectFailure;
        outcome.connectTimedOut = error.Kind() == THttpErrorKind::ConnectTimeout;
        outcome.retryAfterSeconds = error.RetryAfterSeconds();
    } catch (const std::exception& error) {
        outcome.reason = error.what();
    } catch (...) {
        outcome.reason = "unknown failure";
    }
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
                 [stopped, ended = std::move(ended)](std::exception_ptr failure) {
                     ended(OutcomeOf(failure, *stopped));
                 });
}
