#pragma once

#include "engine/Settings.h"
#include "platform/HttpClient.h"

#include <string>

// What a page's, a style sheet's or an item description's requests say of themselves.
THttpRequestHeaders PageRequestHeaders(const TSettings& settings);

// What a picture's requests say: original formats preferred, so that a server that converts
// pictures for browsers sends the file the address names; pageUrl is the Referer when the
// settings ask for the page's own address.
THttpRequestHeaders PictureRequestHeaders(const TSettings& settings, const std::string& pageUrl);

// What the start-up notice's request says: the user agent alone, as a plain check.
THttpRequestHeaders NoticeRequestHeaders(const TSettings& settings);
