#include "app/Application.h"
#include "app/WebEngineEnvironment.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    PrepareWebEngineEnvironment();
    TApplication application(argc, argv);
    // Tests close windows; the test run itself must go on.
    application.setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
