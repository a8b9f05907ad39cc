/*
 * Builds the header sets that the HTTP client sends for three kinds of request, each from the
 * settings' user agent and Referer. Page requests accept HTML-like types. Picture requests accept
 * a fixed list of image formats, and the kRefererPage marker in their Referer becomes the page's
 * address. The notice request sets the user agent and nothing more.
 */
#include "engine/RequestHeaders.h"

namespace {

constexpr const char* kPageAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// No image/webp nor image/avif: those are what converting servers look for.
constexpr const char* kPictureAccept =
    "image/png,image/jpeg,image/gif,image/svg+xml,image/*;q=0.8,*/*;q=0.5";

}  // namespace

THttpRequestHeaders PageRequestHeaders(const TSettings& settings)
{
    THttpRequestHeaders headers;
    headers.userAgent = settings.UserAgent;
    headers.accept = kPageAccept;
    // The kRefererPage marker has no page address to stand for here, so page requests leave the
    // referer unset.
    if (settings.Referer != TSettings::kRefererPage)
        headers.referer = settings.Referer;
    return headers;
}

THttpRequestHeaders PictureRequestHeaders(const TSettings& settings, const std::string& pageUrl)
{
    THttpRequestHeaders headers;
    headers.userAgent = settings.UserAgent;
    headers.accept = kPictureAccept;
    headers.referer = settings.Referer == TSettings::kRefererPage ? pageUrl : settings.Referer;
    return headers;
}

THttpRequestHeaders NoticeRequestHeaders(const TSettings& settings)
{
    THttpRequestHeaders headers;
    headers.userAgent = settings.UserAgent;
    return headers;
}
