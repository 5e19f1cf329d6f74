// The page view of the preview (the metafile view's role): shows one
// recorded page of a device as a sheet of paper, whole or zoomed.
//
// Whole, the sheet is fitted into the view keeping its proportions. Zoomed
// by a factor f, the sheet is f times as wide as the view and the view shows
// the part at its origin, given as fractions of the scrollable distance on
// each axis (0 the top or left edge, 1 the bottom or right edge).
//
// The view draws the device's display list directly, so the preview shows
// exactly what the printer and the PDF get. Double clicks, keys and the wheel
// are handed to the preview as signals.
#pragma once

#include <QWidget>
#include <memory>

namespace kit {
class TPrinter;
}

namespace reports {

class PageView : public QWidget {
    Q_OBJECT
public:
    PageView(std::shared_ptr<kit::TPrinter> device, QWidget* parent = nullptr);

    // The page shown (0-based), or -1 when the view is empty.
    void setPage(int index);
    int page() const { return page_; }
    bool isEmpty() const { return page_ < 0; }

    void setZoomed(bool on);
    bool zoomed() const { return zoomed_; }
    void setFactor(int factor);
    int factor() const { return factor_; }
    void setOrigin(double x, double y);
    double originX() const { return ox_; }
    double originY() const { return oy_; }

    // Where the sheet is drawn in the view's coordinates.
    QRectF sheetRect() const;

    // Forgets the device (the preview is closing).
    void release();

signals:
    void doubleClicked();
    void keyPressed(int key);
    void wheelTurned(int delta, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::shared_ptr<kit::TPrinter> device_;
    int page_ = -1;
    bool zoomed_ = false;
    int factor_ = 1;
    double ox_ = 0;
    double oy_ = 0;
};

} // namespace reports
