// The container's splitter band until the kit's own splitter (`TSplitter`)
// is part of the build: a thin vertical band between the side menus and the
// grid. Dragging it moves it, and while it moves the controls before it grow
// or shrink at their right edge and the controls after it move their left
// edge and keep their right one. Painted as a band of RGB(190,210,220) fading
// to white at both ends, RGB(0,160,230) while the mouse is over it.
//
// Its interface is the one the kit's splitter offers (before/after groups,
// position, setPosition, moved), so the container switches to the kit's by
// changing the class it makes. GUI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace ui {

class FsdiSplitter : public QWidget {
    Q_OBJECT
public:
    // A band of `parent` at (left, top), width × height pixels.
    FsdiSplitter(QWidget* parent, int left, int top, int width, int height);

    void setBefore(const QList<QWidget*>& controls);
    void setAfter(const QList<QWidget*>& controls);
    QList<QWidget*> before() const;
    QList<QWidget*> after() const;

    // Left edge of the band in the parent.
    int position() const { return x(); }
    // Moves the band there, within its limits (the controls before it keep
    // at least 20 pixels, those after it too), and the controls with it.
    // Returns the position it took.
    int setPosition(int position);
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
    int limitLow() const;
    int limitHigh() const;

    QList<QPointer<QWidget>> before_;
    QList<QPointer<QWidget>> after_;
    bool dragging_ = false;
    bool hovered_ = false;
    int grab_ = 0;
};

} // namespace ui
