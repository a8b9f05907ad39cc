#include "app/Application.h"
#include "app/QtTranslations.h"
#include "app/TerminalAnswer.h"
#include "app/WebEngineEnvironment.h"
#include "engine/Settings.h"
#include "platform/OpenFileLimit.h"
#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <curl/curl.h>

int main(int argc, char** argv)
{
    // Answered on the terminal, without a display or a window.
    if (const auto answer = TerminalAnswer(std::vector<std::string>(argv, argv + argc))) {
        std::fputs(answer->text.c_str(), stdout);
        return answer->exitCode;
    }
    // Before any thread: every task opens its own connection handle.
    curl_global_init(CURL_GLOBAL_ALL);
    RaiseOpenFileLimit();
    PrepareWebEngineEnvironment();

    TApplication application(argc, argv);
    LoadQtTranslations(application);
    // Ties the window to its desktop entry and icon (the app id under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(IMGARNER_APP_ID));
    auto network = std::make_unique<TNetwork>();
    auto window = std::make_unique<TMainWindow>(TSettings::FromBuild(), *network);
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.center() - window->rect().center());
    window->show();
    const int result = application.exec();

    // The closed window has stopped its runs (closing it again does no harm); the network
    // joins every thread while the window their last reports go to is still there.
    window->close();
    network.reset();
    window.reset();
    return result;
}
