#include "app/Application.h"
#include "app/WebEngineEnvironment.h"

#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the tests' own: the window's settings and pictures folder land there, never
    // in the user's. Set before anything reads where the settings live.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_PICTURES_DIR"})
        qunsetenv(variable);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    PrepareWebEngineEnvironment();
    TApplication application(argc, argv);
    // Tests close windows; the test run itself must go on.
    application.setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
