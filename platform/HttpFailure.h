#pragma once

#include "platform/HttpClient.h"
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>

// "Transfer took longer than N ms", the start of every transfer time-out's message.
std::string TookLongerThan(int64_t capMs);

// The failure of a finished transfer, every one but a status: what its callbacks kept, else
// libcurl's result with its error text. pastDeadline: the whole GET's time is up. Nothing
// when the transfer itself went well.
std::optional<THttpError> TransferFailure(CURLcode result, const TTransfer& transfer,
                                          const char* errorText, bool pastDeadline,
                                          int64_t transferTimeoutMs);
