// imgarner-render: loads one page as a browser does, scrolls it to its end and prints the
// pictures it showed and its final DOM, for the collector to download (see RenderOutput.h).
#include "app/WebEngineEnvironment.h"
#include "render/PageRender.h"
#include "render/RenderArgs.h"
#include "render/RenderOutput.h"

#include <QApplication>
#include <QDir>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kExitRendered = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The engine's own folders (data, cache, configuration) go into a temporary folder that is
// removed at the end: nothing of the page is kept on disk.
void UseTemporaryHome(const QString& home)
{
    for (const char* variable :
         {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(variable, home.toUtf8());
}

bool UseProxy(const std::string& address)
{
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const bool socks = url.scheme().startsWith("socks");
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                      url.host(), static_cast<quint16>(url.port(socks ? 1080 : 8080)),
                      url.userName(), url.password()));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const TResult<TRenderArgs> parsed =
        ParseRenderArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << "imgarner-render: " << parsed.Error().reason << '\n' << RenderUsage();
        return kExitUsage;
    }
    const TRenderArgs& args = parsed.Value();
    // The caller's folder outlives a helper that is killed: the caller removes it.
    std::unique_ptr<QTemporaryDir> ownHome;
    QString home = QString::fromStdString(args.Home);
    if (home.isEmpty()) {
        ownHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/imgarner-render-XXXXXX");
        if (!ownHome->isValid()) {
            std::cerr << "imgarner-render: no temporary folder\n";
            return kExitFailed;
        }
        home = ownHome->path();
    }
    UseTemporaryHome(home);
    // Never a window on the user's display, whatever the caller's session names: one there
    // would take the clicks meant for the main window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine takes its switches from this variable alone once it is set, which
    // PrepareWebEngineEnvironment does: a switch with spaces goes in quotes.
    if (!args.HostRules.empty()) {
        if (args.HostRules.find('"') != std::string::npos) {
            std::cerr << "imgarner-render: bad host rules\n";
            return kExitUsage;
        }
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                flags + (flags.isEmpty() ? "" : " ") + "\"--host-resolver-rules=" +
                    QByteArray::fromStdString(args.HostRules) + '"');
    }
    PrepareWebEngineEnvironment();
    std::vector<std::string> qtArgs = {argv[0]};
    std::vector<char*> qtArgv;
    for (std::string& arg : qtArgs)
        qtArgv.push_back(arg.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size());
    QApplication app(qtArgc, qtArgv.data());
    if (!args.Proxy.empty() && !UseProxy(args.Proxy)) {
        std::cerr << "imgarner-render: bad proxy '" << args.Proxy << "'\n";
        return kExitUsage;
    }

    int status = kExitFailed;
    TPageRender render(args, [&](const TResult<TRenderResult>& rendered) {
        if (rendered) {
            WriteRenderOutput(std::cout, rendered.Value());
            std::cout.flush();
            status = std::cout ? kExitRendered : kExitFailed;
        } else {
            std::cerr << "imgarner-render: " << rendered.Error().reason << '\n';
        }
        app.quit();
    });
    render.Start();
    app.exec();
    std::fflush(nullptr);
    return status;
}
