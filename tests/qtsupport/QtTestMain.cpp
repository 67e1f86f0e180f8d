// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

// The one main of the Qt tests: models, windows, fonts and palettes need an application object on
// the thread that runs the tests. They draw off screen unless the runner names a platform, also
// when ctest only lists the tests.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
