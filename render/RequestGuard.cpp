/*
 * Filters and records the rendered page's requests. interceptRequest restarts the quiet clock,
 * blocks and counts whatever Allowed refuses, and keeps each http or https picture address once,
 * in the order first seen. The getters read those fields under the same mutex.
 */
#include "render/RequestGuard.h"

#include <QUrl>
#include <QWebEngineUrlRequestInfo>

#include <algorithm>

namespace {

const QStringList kPictureExtensions = {".jpg", ".jpeg", ".png", ".gif", ".webp", ".avif",
                                        ".bmp", ".svg", ".jfif", ".tif", ".tiff", ".ico"};

}  // namespace

bool LooksLikePicture(const QUrl& url)
{
    // path() leaves out the query, and case is ignored: /a/B.JPG?x=1 becomes /a/b.jpg and matches
    // .jpg.
    const QString path = url.path().toLower();
    return std::any_of(kPictureExtensions.begin(), kPictureExtensions.end(),
                       [&](const QString& extension) { return path.endsWith(extension); });
}

TRequestGuard::TRequestGuard(QStringList allowedHosts, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), allowedHosts_(std::move(allowedHosts))
{
    sinceLast_.start();
}

bool TRequestGuard::Allowed(const QUrl& url) const
{
    const QString scheme = url.scheme();
    // data: and blob: pass before the host check, because they carry no host and go to no server.
    if (scheme == "data" || scheme == "blob")
        return true;
    if (scheme != "http" && scheme != "https")
        return false;
    // Hosts must match exactly, ignoring case: allowing example.com does not let cdn.example.com
    // through.
    return allowedHosts_.isEmpty() || allowedHosts_.contains(url.host(), Qt::CaseInsensitive);
}

void TRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    std::lock_guard<std::mutex> lock(mutex_);
    // The clock restarts before the check, so blocked requests also count as network activity.
    sinceLast_.restart();
    if (!Allowed(url)) {
        info.block(true);
        ++blocked_;
        return;
    }
    // An XHR counts as a picture only when its path ends in a picture extension.
    const bool picture =
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage ||
        (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr &&
         LooksLikePicture(url));
    // Pictures with a data: or blob: address are let through but not recorded.
    if (!picture || (url.scheme() != "http" && url.scheme() != "https"))
        return;
    const std::string address = url.toString(QUrl::RemoveFragment | QUrl::FullyEncoded)
                                    .toStdString();
    if (std::find(pictures_.begin(), pictures_.end(), address) == pictures_.end())
        pictures_.push_back(address);
}

std::vector<std::string> TRequestGuard::Pictures() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
}

qint64 TRequestGuard::QuietMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sinceLast_.elapsed();
}

int TRequestGuard::Blocked() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return blocked_;
}
