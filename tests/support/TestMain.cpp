#include "support/ChildRole.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets one QApplication (offscreen in CTest) before the tests run.
int main(int argc, char** argv)
{
    // A helper process a test started: it runs its role alone, without the application object.
    if (const int rc = testutil::runChildRole(argc, argv); rc >= 0)
        return rc;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
