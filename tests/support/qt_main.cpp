// Test entry for suites that drive widgets: one QApplication for the whole run,
// on whatever platform QT_QPA_PLATFORM names (offscreen under CTest).
#include "platform/kit/errorlog.h"
#include "shell/entrypoints.h"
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
    // A command called by a name nobody defined is a fault of the wiring,
    // in whichever test it shows.
    setUndefinedEntryHandler([](const QString& name) {
        ADD_FAILURE() << "called the entry point " << name.toStdString() << ", which nothing defines";
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
