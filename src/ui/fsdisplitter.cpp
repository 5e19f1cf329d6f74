// Dragging and painting of the container's splitter band (fsdisplitter.h).
#include "ui/fsdisplitter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace ui {

namespace {
// Smallest width, in pixels, that setPosition leaves to each control before the band and to each
// control after it.
constexpr int kMinimum = 20;
const QColor kBand(190, 210, 220);
const QColor kHover(0, 160, 230);
} // namespace

FsdiSplitter::FsdiSplitter(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent)
{
    setGeometry(left, top, width, height);
    setCursor(Qt::SplitHCursor);
    setMouseTracking(true);
}

void FsdiSplitter::setBefore(const QList<QWidget*>& controls)
{
    before_.clear();
    for (QWidget* w : controls)
        if (w)
            before_.push_back(w);
}

void FsdiSplitter::setAfter(const QList<QWidget*>& controls)
{
    after_.clear();
    for (QWidget* w : controls)
        if (w)
            after_.push_back(w);
}

QList<QWidget*> FsdiSplitter::before() const
{
    QList<QWidget*> out;
    for (const auto& w : before_)
        if (w)
            out.push_back(w);
    return out;
}

QList<QWidget*> FsdiSplitter::after() const
{
    QList<QWidget*> out;
    for (const auto& w : after_)
        if (w)
            out.push_back(w);
    return out;
}

// Each control before the band grows by target − x(), so keeping its width at kMinimum or more
// needs target ≥ x() + kMinimum − width. With the band at 200 and a control 150 wide, the bound is
// 70. Starting from 0 keeps the band off the parent's left edge.
int FsdiSplitter::limitLow() const
{
    int low = 0;
    for (const auto& w : before_)
        if (w)
            low = std::max(low, x() + kMinimum - w->width());
    return low;
}

// Each control after the band shrinks by target − x(), which gives target ≤ x() + width −
// kMinimum. The start keeps the band's right edge inside the parent; without a parent there is no
// such bound.
int FsdiSplitter::limitHigh() const
{
    int high = parentWidget() ? parentWidget()->width() - width() : INT_MAX;
    for (const auto& w : after_)
        if (w)
            high = std::min(high, x() + w->width() - kMinimum);
    return high;
}

int FsdiSplitter::setPosition(int position)
{
    // When the limits cross, the upper bound is raised to the lower one so std::clamp gets lo ≤
    // hi, and the lower limit wins.
    const int target = std::clamp(position, limitLow(), std::max(limitLow(), limitHigh()));
    const int delta = target - x();
    // A drag that lands on the current position resizes nothing and emits no moved().
    if (delta == 0)
        return x();
    move(target, y());
    for (const auto& w : before_)
        if (w)
            w->resize(w->width() + delta, w->height());
    for (const auto& w : after_)
        if (w)
            w->setGeometry(w->x() + delta, w->y(), w->width() - delta, w->height());
    emit moved(target);
    return target;
}

void FsdiSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient runs down the band's height: white at both ends, the flat band or hover colour
    // from a quarter to three quarters of the way.
    QLinearGradient g(0, 0, 0, height());
    const QColor c = hovered_ ? kHover : kBand;
    g.setColorAt(0.0, Qt::white);
    g.setColorAt(0.25, c);
    g.setColorAt(0.75, c);
    g.setColorAt(1.0, Qt::white);
    p.fillRect(rect(), g);
}

void FsdiSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // The grab point is kept in the band's own coordinates so that the same point of the band
    // stays under the cursor while it is dragged.
    grab_ = qRound(event->position().x());
    event->accept();
}

void FsdiSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    // Position in the parent of the point that was grabbed.
    const int parentX = x() + qRound(event->position().x());
    // With the band at 100, grabbed at 2 and the mouse now at local x 7, parentX is 107 and the
    // band moves to 105.
    setPosition(parentX - grab_);
    event->accept();
}

void FsdiSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The final position is applied only when a left-button press started the drag.
    if (dragging_) {
        const int parentX = x() + qRound(event->position().x());
        setPosition(parentX - grab_);
    }
    dragging_ = false;
    event->accept();
}

void FsdiSplitter::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void FsdiSplitter::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace ui
