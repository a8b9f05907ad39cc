/*
 * Runs the gtest suite inside one QApplication, choosing the offscreen platform unless
 * QT_QPA_PLATFORM is already set.
 */
#include "WebEngineEnvironment.h"

#include <QApplication>
#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set before the QApplication is made, since the platform is chosen when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
