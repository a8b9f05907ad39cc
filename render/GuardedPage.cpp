/*
 * Sets up a web page that can do little beyond run its own script. The constructor switches off
 * window opening, clipboard, plugins, full screen and similar settings, and refuses every
 * permission, file access, full screen and protocol handler request as soon as it is asked.
 * Certificate errors go to trust_, which can only ever accept an unknown authority. The overrides
 * refuse new windows, allow only a few schemes and, once HoldAddress has been called, refuse
 * main-frame navigations; dialogs and console messages are swallowed.
 */
#include "render/GuardedPage.h"

#include <QWebEngineCertificateError>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

TGuardedPage::TGuardedPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    // The attributes are set in the constructor, before any load, so the first page already runs
    // under them; media playback waits for a user gesture, which an unattended view never gives.
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);

    // Every feature request is refused on the spot, so no permission prompt is left waiting for an
    // answer that never comes.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) {
                // Only an unknown authority is handed to trust_, with the chain and the host; an
                // expired, mismatched or otherwise bad certificate is rejected whatever trust_
                // would say.
                const bool unknownAuthority =
                    error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid;
                const QString host = error.url().host();
                if (unknownAuthority && trust_.Trusted(error.certificateChain(), host))
                    error.acceptCertificate();
                else
                    error.rejectCertificate();
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

QWebEnginePage* TGuardedPage::createWindow(WebWindowType)
{
    // No page is made, so window.open or a link aimed at a new window leads nowhere.
    return nullptr;
}

bool TGuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType,
                                           bool isMainFrame)
{
    // Subframes may still navigate after HoldAddress, within the schemes checked below.
    if (isMainFrame && holding_)
        return false;
    const QString scheme = url.scheme();
    if (scheme != "http" && scheme != "https" && scheme != "about" && scheme != "data" &&
        scheme != "blob")
        return false;
    return true;
}

void TGuardedPage::javaScriptAlert(const QUrl&, const QString&) {}

// A confirm answers as cancelled and a prompt as dismissed, so a script waiting on the user goes
// on at once.
bool TGuardedPage::javaScriptConfirm(const QUrl&, const QString&)
{
    return false;
}

bool TGuardedPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void TGuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                            const QString&)
{
}
