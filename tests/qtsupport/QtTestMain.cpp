// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

// The one main of the Qt tests: models, windows, fonts and palettes need an application object on
// the thread that runs the tests. They draw off screen unless the runner names a platform. A
// build lists the tests to find them, which needs no application (nor the runtime folder that Qt
// would complain of missing there).
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
