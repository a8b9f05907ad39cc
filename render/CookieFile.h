#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

// One cookie of a cookies.txt and the address of the host it was set for.
struct TFileCookie {
    QNetworkCookie Cookie;
    QUrl Origin;
};

// The cookies of a Netscape cookies.txt (as browsers export it and libcurl reads it): a
// domain cookie for its domain and the hosts under it, a host cookie for its host alone;
// "#HttpOnly_" lines keep that mark; expired and malformed lines are left out.
QList<TFileCookie> ReadCookieFile(const QString& path);
