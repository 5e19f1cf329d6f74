// Helpers for widget tests: waiting on the event loop, and a recorder for
// entry points called by name.
#pragma once

#include "platform/kit/responder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

// Saves a picture a test made under the folder KESTROVA_SCREENSHOTS names;
// nothing when it names none, so test runs write nothing of their own.
inline void saveScreenshot(const QImage& img, const QString& name)
{
    const QString folder = qEnvironmentVariable("KESTROVA_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    EXPECT_TRUE(img.save(QDir(folder).filePath(name)));
}

// Processes events until `done` holds or `ms` pass; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A child test program waiting for its parent to end it: events go on
// being processed (a TERM is handled in the event loop) for a minute at
// most, after which the caller says it was not ended.
inline void waitToBeEnded()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000)
        QTest::qWait(20);
}

// The modal dialog on screen, once it is shown (nullptr after 3 s).
inline QDialog* waitForModal()
{
    QDialog* dlg = nullptr;
    waitUntil(
        [&] {
            dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dlg && dlg->isVisible();
        },
        3000);
    return dlg;
}

// The texts of the message boxes the installed ScriptedResponder was asked,
// for failure messages.
inline QString boxesSeen()
{
    auto* scripted = dynamic_cast<kit::ScriptedResponder*>(kit::responder());
    return scripted ? u'[' + scripted->texts().join(QStringLiteral(" | ")) + u']' : QStringLiteral("(no script)");
}

// Runs `command`, which opens a modal dialog, and does `act` on that dialog
// once it is shown. A dialog that `act` leaves open, so that `command` would
// never return, fails the test within 30 s with the boxes that were shown
// (a box that came instead of what `act` expected, say) and is closed.
inline void driveModal(const std::function<void()>& command, const std::function<void(QDialog*)>& act)
{
    QTimer::singleShot(0, [act] {
        QDialog* dlg = waitForModal();
        if (!dlg)
            return; // the caller checks whether its dialog came
        act(dlg);
        QPointer<QDialog> guard(dlg);
        if (!waitUntil([&] { return !guard || !guard->isVisible(); }, 30000)) {
            ADD_FAILURE() << "the dialog \"" << guard->windowTitle().toStdString() << "\" ("
                          << guard->objectName().toStdString()
                          << ") stayed open; message boxes: " << boxesSeen().toStdString();
            guard->reject();
        }
    });
    command();
}

// Clicks the button "id<N>" of the dialog itself (not one on another window).
inline void pressButton(QDialog* dlg, int id)
{
    for (auto* b : dlg->findChildren<QPushButton*>(QStringLiteral("id%1").arg(id)))
        if (b->window() == dlg) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
}

// Types `text` into `field` key by key, letters outside ASCII too (which
// QTest::keyClicks cannot send): each as the key event of its character.
inline void typeText(QWidget* field, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(
            QTest::Click, field, c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c), {});
}

// Runs `command`, which opens a dialog, and there presses Enter on its
// button `button` (a picker, answered by the scripted file chooser) and then
// Enter again, as a user choosing from the keyboard and accepting does.
// Returns whether the dialog was still open after the second Enter (it is
// then cancelled).
inline bool stillOpenAfterPickAndEnter(const std::function<void()>& command, int button)
{
    bool stillOpen = true;
    driveModal(command, [&](QDialog* dlg) {
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
        auto* picker = dlg->findChild<QPushButton*>(QStringLiteral("id%1").arg(button));
        ASSERT_NE(picker, nullptr) << button;
        picker->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        stillOpen = dlg->isVisible();
        if (stillOpen)
            pressButton(dlg, 2);
    });
    return stillOpen;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct RecordedCall {
    QString name;
    QVariantList args;
};

// Starts this test program again, running only `test`, with `extra` added to
// its environment. The child makes its temporary folders (its own data home
// among them) inside `tempUnder`, a folder the caller removes: a child that
// dies by a signal cleans up nothing itself.
inline void startTestChild(
    QProcess& child, const QString& test, const QProcessEnvironment& extra, const QString& tempUnder)
{
    QDir().mkpath(tempUnder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QStringLiteral("TMPDIR"), tempUnder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + test });
}

} // namespace testsupport
