#pragma once

#include "platform/HttpClient.h"
#include "platform/HttpTransfer.h"

#include <curl/curl.h>

// One request of a GET: the first, or one that follows a redirect.
struct THttpClient::THop {
    std::string url;
    std::string target;  // sent byte for byte when not empty
    TTransfer transfer;
    TTransferClock::time_point deadline;
    bool hasDeadline = false;
    int redirects = 0;
    int64_t maxBytes = 0;
    std::string* heldBody = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};

    ~THop() { curl_slist_free_all(headers); }
};
