#pragma once

#include "platform/Result.h"

#include <functional>
#include <string>

// What a GET brought: the body, and the address it came from after redirects.
struct TFetchedText {
    std::string body;
    std::string finalUrl;
};

// GET of a page or style sheet: what it brought, or why it could not be had.
using TFetchText = std::function<TResult<TFetchedText>(const std::string& url)>;
