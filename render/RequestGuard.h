#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

#include <mutex>
#include <string>
#include <vector>

// Watches every request of the rendered page: only http and https leave (data: and blob:
// stay inside), only to the allowed hosts when there are any; notes the pictures asked for
// and when the last request went out.
class TRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit TRequestGuard(QStringList allowedHosts, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Picture addresses in the order first asked for.
    std::vector<std::string> Pictures() const;
    // Milliseconds since the last request, allowed or not.
    qint64 QuietMs() const;
    int Blocked() const;

private:
    bool Allowed(const QUrl& url) const;

    const QStringList allowedHosts_;
    mutable std::mutex mutex_;
    std::vector<std::string> pictures_;
    QElapsedTimer sinceLast_;
    int blocked_ = 0;
};

// True for an address whose path ends in a picture extension.
bool LooksLikePicture(const QUrl& url);
