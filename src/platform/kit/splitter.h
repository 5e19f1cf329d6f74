// The splitter (`TSplitter`'s role): a thin band between two groups of
// controls placed side by side in one parent. Dragging the band moves it, and
// the controls follow while it moves: those before it grow or shrink at their
// far edge, those after it move their near edge and keep their far one.
//
// A vertical splitter (the one the collection windows use) divides left from
// right; a horizontal one, top from bottom. It is painted as a band of
// RGB(190,210,220) fading to white at both ends, RGB(0,160,230) while the
// mouse is over it.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace kit {

class TSplitter : public QWidget {
    Q_OBJECT
public:
    // A splitter of `parent` at (left, top), `width` × `height` pixels.
    TSplitter(QWidget* parent, Qt::Orientation orientation, int left, int top, int width, int height);

    Qt::Orientation orientation() const { return orientation_; }
    void setBefore(const QList<QWidget*>& controls);
    void setAfter(const QList<QWidget*>& controls);
    QList<QWidget*> before() const;
    QList<QWidget*> after() const;

    // Left edge (vertical) or top edge (horizontal) of the band, in the parent.
    int position() const;
    // Moves the band there, within its limits, and the controls with it.
    // Returns the position it took.
    int setPosition(int position);
    // How close the band may come to the near edge of the controls before it
    // and to the far edge of those after it (default 20 pixels each).
    void setMinimumSizes(int before, int after);

    // True: the controls follow while the band is dragged (the default);
    // false: only when it is dropped.
    void setUpdateWhileMoving(bool on) { live_ = on; }

    bool isHovered() const { return hovered_; }

signals:
    void moved(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int along(const QPoint& p) const { return orientation_ == Qt::Vertical ? p.x() : p.y(); }
    int limitLow() const;
    int limitHigh() const;
    void shiftControls(int delta);

    Qt::Orientation orientation_;
    QList<QPointer<QWidget>> before_;
    QList<QPointer<QWidget>> after_;
    int minBefore_ = 20;
    int minAfter_ = 20;
    bool live_ = true;
    bool dragging_ = false;
    bool hovered_ = false;
    int grabOffset_ = 0;
    int dragTo_ = 0;
    QColor band_ { 190, 210, 220 };
    QColor hover_ { 0, 160, 230 };
};

} // namespace kit
