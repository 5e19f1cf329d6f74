// Long jobs under a modal dialog, and the short wait message.
//
// A progress dialog starts its work as soon as it is on screen and closes
// itself when the work ends; while the work runs it lets pending messages
// through (so the dialog repaints) but cannot be closed by the user.
#pragma once

#include "platform/kit/dialog.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

class QProgressBar;

namespace kit {

// Lets pending window messages through, at most once per screen frame, so a
// per-record progress action costs little on top of the work it reports.
class FramePump {
public:
    FramePump();
    // Returns true when it let messages through this time.
    bool pump();
    // Lets messages through now, whatever the time since the last call.
    void flush();

private:
    QElapsedTimer since_;
};

// Lets every pending message through once.
void pumpEvents();

class ProgressDialog : public TDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString& resourceName, QWidget* owner = nullptr, const QString& title = {});

    // Shows the dialog, runs `work` once it is on screen, then closes it.
    // Returns false when the dialog could not be built (the work did not run).
    bool run(std::function<void()> work);

    bool running() const { return running_; }

    // Conveniences on the template's controls; unknown ids are ignored.
    void setText(int id, const QString& text);
    QProgressBar* meter(int id) const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool running_ = false;
};

// The wait message (`MSGRUN`): a small box with the text, on screen while
// `action` runs, closed afterwards whatever the action does.
void MSGRUN(const QString& text, const QString& title, const std::function<void()>& action);

} // namespace kit
