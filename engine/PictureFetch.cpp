/*
 * Fetches one picture and sorts the outcome. An HTTP error whose text begins with a status line
 * counts as answered; 429 and 503 become BusyStatus, and text naming a connect or reset failure
 * becomes ConnectFailure. Any other exception only records its reason. A body the sink refuses
 * gives Stopped, and any other success gives Whole.
 */
#include "PictureFetch.h"

#include "HttpClient.h"

#include <cstdlib>
#include <exception>

namespace {

int StatusOfLine(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0)
        return 0;
    const auto space = line.find(' ');
    // Example: "HTTP/1.1 503 Busy" gives 503; a line without a space gives 0.
    return space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
}

bool Mentions(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

}  // namespace

TFetchOutcome FetchPicture(THttpClient& client, const std::string& url,
                           const TPictureSink& sink)
{
    TFetchOutcome outcome;
    std::string body;
    try {
        client.Get(url, body);
    } catch (const EHttpError& error) {
        outcome.reason = error.what();
        const int status = StatusOfLine(outcome.reason);
        outcome.answered = status != 0;
        if (status == 429 || status == 503)
            outcome.kind = TFetchOutcome::TKind::BusyStatus;
        else if (Mentions(outcome.reason, "onnect") || Mentions(outcome.reason, "reset"))
            outcome.kind = TFetchOutcome::TKind::ConnectFailure;
        return outcome;
    } catch (const std::exception& error) {
        outcome.reason = error.what();
        return outcome;
    }
    outcome.answered = true;
    // An empty body never reaches the sink and still counts as Whole.
    if (!body.empty() && !sink(body.data(), body.size())) {
        outcome.kind = TFetchOutcome::TKind::Stopped;
        return outcome;
    }
    outcome.kind = TFetchOutcome::TKind::Whole;
    return outcome;
}
