// The hyperlink label. See tsayref.h.
#include "ui/tsayref.h"

#include "shell/app.h"
#include "shell/common.h"
#include "shell/msgbar.h"

#include <QLabel>
#include <QMouseEvent>

namespace ui {

namespace {
// Ids for labels made by code start at 30001 and grow with each label; the counter is shared by
// all of them.
int nextCodeId()
{
    static int id = 30000;
    return ++id;
}
} // namespace

TSayRef::TSayRef(int id, QWidget* container, const QString& href, bool mailTo)
    : TSay(id, container)
    , cHRef(href)
    , lMailTo(mailTo)
{
    setUpLabel();
}

TSayRef* TSayRef::New(
    int nRow, int nCol, const QString& text, QWidget* oWnd, const QString& href, bool mailTo, int nWidth, int nHeight)
{
    const int id = nextCodeId();
    // The label is made and named "id<N>" first, so the TSayRef built with the same id finds it
    // the way it finds a dialog's label.
    auto* label = new QLabel(text, oWnd);
    label->setObjectName(QStringLiteral("id%1").arg(id));
    label->move(nCol, nRow);
    // Both sizes have to be positive; otherwise the label fits itself to its text.
    if (nWidth > 0 && nHeight > 0)
        label->resize(nWidth, nHeight);
    else
        label->adjustSize();
    label->show();
    return new TSayRef(id, oWnd, href, mailTo);
}

void TSayRef::setUpLabel()
{
    if (QLabel* l = label()) {
        l->setCursor(Qt::PointingHandCursor);
        // Mouse tracking delivers move events while no button is held, so cMsg and bMMoved work on
        // a hover.
        l->setMouseTracking(true);
        l->installEventFilter(this);
    }
}

void TSayRef::hand()
{
    if (QLabel* l = label())
        l->setCursor(Qt::PointingHandCursor);
}

bool TSayRef::open() const { return lMailTo ? GOMAIL(cHRef) : GOWEB(cHRef); }

bool TSayRef::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != label())
        return false;
    // Calls an action with the row (y) and column (x) of the pointer within the label. Returns
    // false when no action is set, so the caller falls back to the hand cursor.
    auto run = [&](const MouseAction& action, QMouseEvent* me) {
        if (!action)
            return false;
        const QPoint at = me->position().toPoint();
        action(at.y(), at.x(), me->modifiers());
        return true;
    };
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (TApplication* app = OAPP())
            if (TMsgBar* bar = app->msgBar())
                bar->SetMsg(cMsg);
        if (!run(bMMoved, me))
            hand();
        // Move events go on to the label.
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (!run(bLClicked, me))
                hand();
        } else if (me->button() == Qt::RightButton) {
            // For the right button, the action runs and the hand cursor is restored in either
            // case.
            run(bRClicked, me);
            hand();
        }
        // Presses are consumed by the filter and never reach the label, whichever button is
        // pressed.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (!run(bLButtonUp, me)) {
                hand();
                // Only a release over the label opens the link.
                if (label()->rect().contains(me->position().toPoint()))
                    open();
            }
        } else if (me->button() == Qt::RightButton) {
            run(bRButtonUp, me);
            hand();
        }
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A double click is consumed as well; by default it only restores the hand cursor.
        if (!run(bLDblClick, me))
            hand();
        return true;
    }
    default:
        return false;
    }
}

} // namespace ui
