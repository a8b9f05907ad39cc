#pragma once

#include <string>

// Why a GET failed, so a caller can tell a busy server from a real failure.
enum class THttpErrorKind {
    Status,            // a response outside 2xx
    ConnectRefused,    // no connection could be made
    ConnectionReset,   // the connection broke, also while the body was read
    ConnectTimeout,
    ReadTimeout,       // no byte came for the read time-out
    TransferTimeout,   // the whole transfer outlasted its cap
    Tls,
    Certificate,       // the server's certificate was refused
    TooLarge,
    TooManyRedirects,
    Stopped,           // the stop flag was raised
    BadAddress,        // no request can be made of the address
    Other,
};

// A failed GET; the message is the status line as received, or the client's own wording.
struct THttpError {
    std::string message;
    THttpErrorKind kind = THttpErrorKind::Other;
    // The response's status code, also when the transfer failed after it; 0 when no
    // response was read.
    int statusCode = 0;
    // The final response's Retry-After in seconds, at most 60; -1 when absent or unreadable.
    int retryAfterSeconds = -1;
};
