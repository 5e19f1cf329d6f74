/*
 * Keeps the event loop moving during long synchronous work. FramePump processes pending events at
 * most once per frame interval. ProgressDialog runs a job inside its own activation and refuses to
 * close while the job runs. MSGRUN shows a titled message box for as long as an action runs. Both
 * hold a TerminationHold during the work.
 */
#include "platform/kit/progress.h"

#include "platform/kit/mainwindow.h"
#include "platform/kit/termination.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kit {

namespace {
constexpr int kFrameMs = 16;
}

FramePump::FramePump() { since_.start(); }

// Returns false and does nothing while fewer than 16 ms have passed since the last flush. When
// called every millisecond, it processes events on about every sixteenth call.
bool FramePump::pump()
{
    if (since_.elapsed() < kFrameMs)
        return false;
    flush();
    return true;
}

void FramePump::flush()
{
    QApplication::processEvents(QEventLoop::AllEvents);
    since_.restart();
}

void pumpEvents() { QApplication::processEvents(QEventLoop::AllEvents); }

ProgressDialog::ProgressDialog(const QString& resourceName, QWidget* owner, const QString& title)
    : TDialog(resourceName, owner, title)
{
}

bool ProgressDialog::run(std::function<void()> work)
{
    if (!isValid())
        return false;
    // running_ makes reject and closeEvent ignore Esc and window closing until the work returns.
    // The first pumpEvents lets the dialog paint before the work starts.
    activate([this, work = std::move(work)] {
        TerminationHold hold;
        running_ = true;
        pumpEvents();
        work();
        running_ = false;
        end(QDialog::Accepted);
    });
    return true;
}

void ProgressDialog::setText(int id, const QString& text)
{
    // A dialog that could not be built was reported when it was made.
    if (isValid())
        control<QLabel>(id)->setText(text);
}

QProgressBar* ProgressDialog::meter(int id) const { return control<QProgressBar>(id); }

void ProgressDialog::reject()
{
    if (running_)
        return;
    TDialog::reject();
}

void ProgressDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    TDialog::closeEvent(event);
}

void MSGRUN(const QString& text, const QString& title, const std::function<void()>& action)
{
    // With CustomizeWindowHint and only a title hint, the box has no close button.
    QDialog box(mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    box.setWindowTitle(title);
    box.setFont(TDialog::programFont());
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    label->setMinimumWidth(280);
    layout->addWidget(label);
    layout->setContentsMargins(24, 18, 24, 18);
    box.adjustSize();
    box.show();
    centreOnMainWindow(&box);
    box.repaint();
    pumpEvents();
    // Closer is destroyed after hold, so the box is hidden even when the action throws.
    struct Closer {
        QDialog& d;
        ~Closer() { d.hide(); }
    } closer { box };
    TerminationHold hold;
    action();
}

} // namespace kit
