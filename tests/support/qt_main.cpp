// Test entry for suites that drive widgets: one QApplication for the whole run,
// on whatever platform QT_QPA_PLATFORM names (offscreen under CTest).
#include "platform/kit/errorlog.h"
#include "test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testsupport::IsolatedDataHome dataHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application class: an exception escaping an event
    // handler is reported, as in the program.
    kit::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
