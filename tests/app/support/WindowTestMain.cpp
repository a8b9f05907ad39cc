#include "Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    // Tests close windows; the test run itself must go on.
    application.setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
