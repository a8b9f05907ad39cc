#pragma once

#include "render/CertificateTrust.h"

#include <QWebEnginePage>

// A page that runs its script and nothing more: no windows, dialogs, permissions, full
// screen, protocol handlers or file access; once loaded, it stays on its address. A server
// whose authority only SSL_CERT_FILE names is trusted as the engine trusts it.
class TGuardedPage : public QWebEnginePage {
public:
    explicit TGuardedPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Main-frame navigations after this are refused: a script cannot lead elsewhere.
    void HoldAddress() { holding_ = true; }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& text,
                                  int line, const QString& source) override;

private:
    bool holding_ = false;
    const TCertificateTrust trust_;
};
