// The report preview is modal: a test drives it from a timer. OnPreviewShown
// runs its action once on the preview as soon as the preview is shown.
#pragma once

#include "reports/preview.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace testsupport {

class OnPreviewShown {
public:
    explicit OnPreviewShown(std::function<void(reports::PreviewWindow*)> act)
        : act_(std::move(act))
    {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            reports::PreviewWindow* preview = reports::PreviewWindow::current();
            if (!preview || !preview->isVisible())
                return;
            poll_.stop();
            shown_ = true;
            act_(preview);
        });
        poll_.start();
    }

    // Whether the preview was shown (and the action run).
    bool shown() const { return shown_; }

private:
    std::function<void(reports::PreviewWindow*)> act_;
    QTimer poll_;
    bool shown_ = false;
};

} // namespace testsupport
