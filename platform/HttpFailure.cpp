/*
 * Turns a finished libcurl transfer into a THttpError, or into nothing when the transfer itself
 * went well. The flags that the transfer's callbacks set are checked first, in a fixed order,
 * because a callback that ends a transfer leaves libcurl only a generic result code. After those
 * flags, libcurl's result code is sorted into a kind, and its error text becomes the message.
 */
#include "platform/HttpFailure.h"

namespace {

// For a body in a transfer coding, the cap may trip on the decoded growth limit well below
// maxBytes, so no byte count is given.
constexpr const char* kCodedTooLarge = "compressed body too large";

// Time-outs never reach this function: TransferFailure tells connect from transfer time-outs
// itself. Any code not listed here is Other.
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

}  // namespace

std::string TookLongerThan(int64_t capMs)
{
    return "Transfer took longer than " + std::to_string(capMs) + " ms";
}

std::optional<THttpError> TransferFailure(CURLcode result, const TTransfer& transfer,
                                          const char* errorText, bool pastDeadline,
                                          int64_t transferTimeoutMs)
{
    // Failures after the status line keep its code: the server did answer.
    const int status = StatusCodeOf(transfer.statusLine);
    // An exception a callback caught outranks every other flag.
    if (transfer.escaped)
        return THttpError{*transfer.escaped, THttpErrorKind::Other, status};
    if (transfer.stopped)
        return THttpError{"Transfer stopped.", THttpErrorKind::Stopped, status};
    if (transfer.readTimedOut)
        return THttpError{"Read timed out.", THttpErrorKind::ReadTimeout, status};
    // This check must come before the plain size check. Otherwise a coded body would be reported
    // with a byte count it never reached.
    if ((transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) && transfer.coded)
        return THttpError{kCodedTooLarge, THttpErrorKind::TooLarge, status};
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return THttpError{"Response body larger than " + std::to_string(transfer.maxBytes)
                              + " bytes.",
                          THttpErrorKind::TooLarge, status};
    if (transfer.sinkRefused)
        return THttpError{"Transfer stopped by its receiver.", THttpErrorKind::Other, status};
    // An abort that neither the stop flag nor the read time-out asked for is still reported as
    // Stopped.
    if (result == CURLE_ABORTED_BY_CALLBACK && !transfer.stopped && !transfer.readTimedOut)
        return THttpError{"Transfer abandoned: the network is shutting down.",
                          THttpErrorKind::Stopped, status};
    // A write error from giving up a skipped redirect or error body is not a failure here, so the
    // status is judged next.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.skipAborted))
        return std::nullopt;

    // libcurl's own error text is preferred when it filled the buffer.
    const std::string message = errorText && errorText[0] ? errorText : curl_easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT) {
        // A time-out once connected, or after the whole GET's deadline, is the transfer cap.
        // Before a connection there is no response, so no status is kept.
        if (transfer.connected || pastDeadline)
            return THttpError{TookLongerThan(transferTimeoutMs) + ": " + message,
                              THttpErrorKind::TransferTimeout, status};
        return THttpError{"Connection timed out: " + message, THttpErrorKind::ConnectTimeout};
    }
    const THttpErrorKind kind = KindOf(result);
    if (kind == THttpErrorKind::Tls || kind == THttpErrorKind::Certificate)
        return THttpError{"TLS failure: " + message, kind, status};
    return THttpError{message, kind, status};
}
