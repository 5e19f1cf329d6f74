// The end of the program asked by a signal reaches the GUI thread's handler
// from the event loop, and waits while a long job holds it.
#include "platform/kit/termination.h"

#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(Termination, TheHandlerRunsFromTheEventLoopWithTheSignal)
{
    int received = 0;
    kit::onTermination([&](int signal) { received = signal; });
    for (int signal : { SIGTERM, SIGHUP, SIGINT }) {
        received = 0;
        std::raise(signal);
        EXPECT_EQ(received, 0) << "ran inside the signal handler";
        QTRY_COMPARE_WITH_TIMEOUT(received, signal, 5000);
    }
}

TEST(Termination, AHeldJobFinishesFirst)
{
    int received = 0;
    kit::onTermination([&](int signal) { received = signal; });
    {
        kit::TerminationHold outer;
        {
            kit::TerminationHold inner;
            std::raise(SIGTERM);
            QTest::qWait(100);
        }
        QTest::qWait(100);
        EXPECT_EQ(received, 0);
    }
    EXPECT_EQ(received, SIGTERM);
}

} // namespace
