// Test main: a QApplication exists for every test (offscreen unless told otherwise).
#include "platform/off_ui_call.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // As in the client: service calls of the GUI thread run off it.
    platform::installSoapCallRunner();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
