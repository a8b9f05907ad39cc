#include "platform/UrlParts.h"

#include "platform/AsciiText.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct TUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The part, or false when the address has none.
bool Part(CURLU* url, CURLUPart part, unsigned flags, std::string& text)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK)
        return false;
    text = value;
    curl_free(value);
    return true;
}

}  // namespace

bool ReadUrlParts(const std::string& url, TUrlParts& parts)
{
    const std::unique_ptr<CURLU, TUrlFree> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    TUrlParts read;
    if (!Part(parsed.get(), CURLUPART_SCHEME, 0, read.scheme)
        || !Part(parsed.get(), CURLUPART_HOST, 0, read.host)
        || !Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, read.port))
        return false;
    Part(parsed.get(), CURLUPART_QUERY, 0, read.query);
    read.scheme = LowerAscii(std::move(read.scheme));
    read.host = LowerAscii(std::move(read.host));
    parts = std::move(read);
    return true;
}
