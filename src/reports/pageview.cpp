// The preview's page view: the sheet, its shadow and the replayed page.
#include "reports/pageview.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/printer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace reports {

namespace {
// The shadow is drawn 3 pixels below and right of the sheet, so this gap keeps a whole sheet and
// its shadow inside the view.
constexpr int kGap = 6; // room around a whole sheet for its shadow
const QColor kBackground(192, 192, 192);
} // namespace

PageView::PageView(std::shared_ptr<kit::TPrinter> device, QWidget* parent)
    : QWidget(parent)
    , device_(std::move(device))
{
    setFocusPolicy(Qt::StrongFocus);
    // Each paint fills the whole view with the background before anything else, so Qt need not
    // clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPixmap lupa = kit::bitmap(QStringLiteral("LUPA"));
    // The hotspot sits two fifths of the way into the bitmap. A missing bitmap falls back to the
    // cross cursor.
    setCursor(lupa.isNull() ? QCursor(Qt::CrossCursor) : QCursor(lupa, lupa.width() * 2 / 5, lupa.height() * 2 / 5));
}

void PageView::setPage(int index)
{
    // A missing device or an index outside the device's pages gives -1, the empty view that paints
    // only the background.
    page_ = device_ && index >= 0 && index < device_->pageCount() ? index : -1;
    update();
}

void PageView::setZoomed(bool on)
{
    zoomed_ = on;
    // Leaving zoom forgets the origin, so the next zoom starts at the top-left corner.
    if (!on)
        ox_ = oy_ = 0;
    update();
}

void PageView::setFactor(int factor)
{
    factor_ = std::clamp(factor, 1, 9);
    update();
}

void PageView::setOrigin(double x, double y)
{
    ox_ = std::clamp(x, 0.0, 1.0);
    oy_ = std::clamp(y, 0.0, 1.0);
    update();
}

void PageView::release()
{
    device_.reset();
    page_ = -1;
    update();
}

QRectF PageView::sheetRect() const
{
    if (!device_ || device_->paperSize().isEmpty())
        return {};
    const QSizeF paper = device_->paperSize();
    const double ratio = paper.height() / paper.width();
    if (zoomed_) {
        const double w = double(width()) * factor_;
        const double h = w * ratio;
        // Only the part wider or taller than the view can scroll. For example, a 400x300 view at
        // factor 2 with A4 proportions gives a sheet about 800x1131; origin (0.5, 1) shifts it by
        // 200 and 831.
        const double dx = std::max(0.0, w - width()) * ox_;
        const double dy = std::max(0.0, h - height()) * oy_;
        const double x = w < width() ? (width() - w) / 2 : -dx;
        return QRectF(x, -dy, w, h);
    }
    // Whole sheet in a 400x300 view: the room is 388x288, and width 388 gives height 549. That is
    // too tall, so the height becomes 288 and the width about 204, centred at x 98 and y 6.
    const double availW = std::max(1, width() - 2 * kGap);
    const double availH = std::max(1, height() - 2 * kGap);
    double w = availW;
    double h = w * ratio;
    if (h > availH) {
        h = availH;
        w = h / ratio;
    }
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    if (page_ < 0 || !device_)
        return;
    const QRectF sheet = sheetRect();
    if (sheet.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only a whole sheet casts the translucent shadow; a zoomed sheet covers the view.
    if (!zoomed_)
        p.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 70));
    p.fillRect(sheet, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(sheet);
    // s is view pixels per device pixel. The printable area keeps its offset on the paper, scaled
    // by s.
    const double s = sheet.width() / device_->paperSize().width();
    const QRect area = device_->printableRect();
    const QRectF target(sheet.x() + area.x() * s, sheet.y() + area.y() * s, area.width() * s, area.height() * s);
    // Clipping to the sheet keeps the replayed page inside the drawn paper.
    p.setClipRect(sheet);
    device_->replay(page_, p, target);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Navigation keys are handed to the preview and accepted, so they do not reach the parent
        // widget.
        emit keyPressed(event->key());
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PageView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal turn has no vertical delta and is not signalled, but it is still
    // accepted.
    if (delta != 0)
        emit wheelTurned(delta, event->buttons());
    event->accept();
}

} // namespace reports
