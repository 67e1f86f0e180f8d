#include <gtest/gtest.h>

#include <QApplication>

// The model and its windows need an application object on the thread that runs the tests. They
// draw offscreen, also when ctest only lists the tests.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
