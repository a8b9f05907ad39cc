/*
 * Reads a Netscape cookies.txt line by line into Qt cookies, each with an origin address for its
 * host. A line holds seven tab-separated fields: domain, subdomain flag, path, secure flag, expiry
 * in seconds, name and value. A line that does not fit is skipped, never fatal, and an unreadable
 * file gives an empty list.
 */
#include "render/CookieFile.h"

#include <QDateTime>
#include <QFile>

namespace {

const QByteArray kHttpOnlyMark = "#HttpOnly_";
constexpr int kFields = 7;

}  // namespace

QList<TFileCookie> ReadCookieFile(const QString& path)
{
    QList<TFileCookie> cookies;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cookies;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // "#HttpOnly_" lines are cookies carrying that mark; any other "#" line is a comment.
        const bool httpOnly = line.startsWith(kHttpOnlyMark);
        if (httpOnly)
            line.remove(0, kHttpOnlyMark.size());
        else if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != kFields)
            continue;
        QByteArray domain = fields[0];
        const bool subdomains = fields[1] == "TRUE";
        bool numberRead = false;
        const qint64 expires = fields[4].toLongLong(&numberRead);
        // An expiry of 0 is a session cookie, kept without an expiration date. now is read once,
        // so every line is judged at the same moment. A cookie with an empty name is skipped.
        if (!numberRead || (expires != 0 && expires < now) || fields[5].isEmpty())
            continue;
        if (domain.startsWith('.'))
            domain.remove(0, 1);
        if (domain.isEmpty())
            continue;
        TFileCookie entry;
        QNetworkCookie& cookie = entry.Cookie;
        cookie.setName(fields[5]);
        cookie.setValue(fields[6]);
        cookie.setPath(fields[2].isEmpty() ? QStringLiteral("/") : QString::fromUtf8(fields[2]));
        cookie.setSecure(fields[3] == "TRUE");
        cookie.setHttpOnly(httpOnly);
        // A host cookie has no domain attribute: only its own host gets it.
        if (subdomains)
            cookie.setDomain(QStringLiteral(".") + QString::fromUtf8(domain));
        if (expires != 0)
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expires));
        entry.Origin = QUrl(QStringLiteral("%1://%2/").arg(
            cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"),
            QString::fromUtf8(domain)));
        // A cookie whose domain text QUrl refuses is dropped.
        if (!entry.Origin.isValid() || entry.Origin.host().isEmpty())
            continue;
        cookies.push_back(entry);
    }
    return cookies;
}
