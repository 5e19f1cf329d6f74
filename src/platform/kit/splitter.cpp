// The splitter band and the controls that follow it.
#include "platform/kit/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace kit {

TSplitter::TSplitter(QWidget* parent, Qt::Orientation orientation, int left, int top, int width, int height)
    : QWidget(parent)
    , orientation_(orientation)
{
    setGeometry(left, top, width, height);
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    setAttribute(Qt::WA_Hover);
}

void TSplitter::setBefore(const QList<QWidget*>& controls)
{
    before_.clear();
    for (QWidget* w : controls)
        if (w)
            before_.append(w);
}

void TSplitter::setAfter(const QList<QWidget*>& controls)
{
    after_.clear();
    for (QWidget* w : controls)
        if (w)
            after_.append(w);
}

QList<QWidget*> TSplitter::before() const
{
    QList<QWidget*> out;
    for (const auto& w : before_)
        if (w)
            out.append(w);
    return out;
}

QList<QWidget*> TSplitter::after() const
{
    QList<QWidget*> out;
    for (const auto& w : after_)
        if (w)
            out.append(w);
    return out;
}

int TSplitter::position() const { return orientation_ == Qt::Vertical ? x() : y(); }

void TSplitter::setMinimumSizes(int before, int after)
{
    minBefore_ = std::max(0, before);
    minAfter_ = std::max(0, after);
}

int TSplitter::limitLow() const
{
    // The controls before the band keep at least minBefore_ pixels.
    int low = 0;
    for (QWidget* w : before()) {
        const int nearEdge = orientation_ == Qt::Vertical ? w->x() : w->y();
        const int gap = position() - (nearEdge + (orientation_ == Qt::Vertical ? w->width() : w->height()));
        low = std::max(low, nearEdge + minBefore_ + std::max(0, gap));
    }
    return low;
}

int TSplitter::limitHigh() const
{
    const int thickness = orientation_ == Qt::Vertical ? width() : height();
    int high = INT_MAX;
    for (QWidget* w : after()) {
        const int nearEdge = orientation_ == Qt::Vertical ? w->x() : w->y();
        const int farEdge = nearEdge + (orientation_ == Qt::Vertical ? w->width() : w->height());
        const int gap = nearEdge - (position() + thickness);
        high = std::min(high, farEdge - minAfter_ - std::max(0, gap) - thickness);
    }
    if (high == INT_MAX && parentWidget())
        high = (orientation_ == Qt::Vertical ? parentWidget()->width() : parentWidget()->height()) - thickness;
    return high;
}

int TSplitter::setPosition(int target)
{
    const int low = limitLow();
    const int high = limitHigh();
    const int pos = high < low ? position() : std::clamp(target, low, high);
    const int delta = pos - position();
    if (delta != 0) {
        shiftControls(delta);
        if (orientation_ == Qt::Vertical)
            move(x() + delta, y());
        else
            move(x(), y() + delta);
        emit moved(pos);
    }
    return pos;
}

void TSplitter::shiftControls(int delta)
{
    for (QWidget* w : before()) {
        QRect g = w->geometry();
        if (orientation_ == Qt::Vertical)
            g.setWidth(std::max(1, g.width() + delta));
        else
            g.setHeight(std::max(1, g.height() + delta));
        w->setGeometry(g);
    }
    for (QWidget* w : after()) {
        QRect g = w->geometry();
        if (orientation_ == Qt::Vertical)
            g.setLeft(std::min(g.right(), g.left() + delta));
        else
            g.setTop(std::min(g.bottom(), g.top() + delta));
        w->setGeometry(g);
    }
}

void TSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor c = hovered_ || dragging_ ? hover_ : band_;
    // The band fades to white at both of its ends.
    QLinearGradient g
        = orientation_ == Qt::Vertical ? QLinearGradient(0, 0, 0, height()) : QLinearGradient(0, 0, width(), 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.25, c);
    g.setColorAt(0.75, c);
    g.setColorAt(1, Qt::white);
    p.fillRect(rect(), g);
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    grabOffset_ = along(event->position().toPoint());
    dragTo_ = position();
    update();
    event->accept();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int inParent = along(mapToParent(event->position().toPoint()));
    dragTo_ = std::clamp(inParent - grabOffset_, limitLow(), std::max(limitLow(), limitHigh()));
    if (live_)
        setPosition(dragTo_);
    event->accept();
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    setPosition(dragTo_);
    update();
    event->accept();
}

void TSplitter::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void TSplitter::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace kit
