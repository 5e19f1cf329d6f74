// The end of the program asked by a signal reaches the GUI thread's handler
// from the event loop, waits while a long job holds it, and runs once the
// modal dialogs open at the signal are cancelled and the code that waited on
// them has gone on.
#include "platform/kit/termination.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <QTimer>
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
            // The signal has reached the event loop and been put off: the
            // handler cannot run before the holds go.
            QTRY_VERIFY_WITH_TIMEOUT(kit::terminationHeld(), 5000);
            EXPECT_EQ(received, 0);
        }
        EXPECT_TRUE(kit::terminationHeld());
        EXPECT_EQ(received, 0);
    }
    EXPECT_FALSE(kit::terminationHeld());
    EXPECT_EQ(received, SIGTERM);
}

// A form's modal dialog on screen at the signal is cancelled, and what the
// code after it does (a form's cancellation putting things back) comes
// before the handler, which then finds no dialog open.
TEST(Termination, OpenDialogsAreCancelledBeforeTheHandler)
{
    QStringList events;
    kit::onTermination([&](int signal) {
        events << QStringLiteral("handler %1").arg(signal);
        if (QApplication::activeModalWidget())
            events << QStringLiteral("a dialog still open");
    });
    QDialog outer;
    outer.setModal(true);
    QDialog inner(&outer);
    inner.setModal(true);
    // Never left waiting: the dialogs give up after a while on their own.
    QTimer::singleShot(20000, &inner, &QDialog::accept);
    QTimer::singleShot(20000, &outer, &QDialog::accept);
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [] { std::raise(SIGTERM); });
        events << QStringLiteral("inner %1").arg(inner.exec());
    });
    events << QStringLiteral("outer %1").arg(outer.exec());
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 3, 10000);
    EXPECT_EQ(events,
        QStringList({ QStringLiteral("inner %1").arg(QDialog::Rejected),
            QStringLiteral("outer %1").arg(QDialog::Rejected), QStringLiteral("handler %1").arg(SIGTERM) }));
}

} // namespace
