// Fitting and drawing of the picture box (see tzoomimage.h).
#include "ui/tzoomimage.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "ui/tfsdi.h"
#include "ui/tvmenu.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace ui {

using namespace kit;

// Set by every constructor.
bool TZoomImage::lRegistered = false;

// When the picture is too big, an upright one is fitted to the height and then, if needed, to the
// width. A 300 × 400 picture in a 100 × 200 box goes first to 150 × 200, then to 100 × 133.
QSize fitPicture(const QSize& picture, const QSize& box)
{
    const double w = picture.width();
    const double h = picture.height();
    const double W = box.width();
    const double H = box.height();
    // A zero-sized picture gives an empty size, which the callers skip instead of drawing.
    if (w <= 0 || h <= 0)
        return {};
    // A picture that fits is returned at its own size, never enlarged.
    if (!(h > H || w > W))
        return picture;
    double fw = 0;
    double fh = 0;
    if (h >= w) {
        fw = w * H / h;
        fh = H;
        if (fw > W) {
            fh = fh * W / fw;
            fw = W;
        }
    } else {
        fh = h * W / w;
        fw = W;
        if (fh > H) {
            fw = fw * H / fh;
            fh = H;
        }
    }
    // The sizes are truncated toward zero.
    return { static_cast<int>(fw), static_cast<int>(fh) };
}

TZoomImage::TZoomImage(
    int nTop, int nLeft, int nWidth, int nHeight, const QString& res, const QString& file, bool, QWidget* oWnd)
    : QWidget(oWnd)
    , cResName(res)
    , cBmpFile(file)
{
    lRegistered = true;
    setGeometry(nLeft, nTop, nWidth, nHeight);
    // Only the resource is loaded here. A file is read lazily by loadPending at the first paint.
    if (!res.isEmpty())
        hBitmap = kit::bitmap(res).toImage();
    show();
}

TZoomImage* TZoomImage::ReDefine(int nId, const QString& res, const QString& file, QWidget* oDlg, bool, bool stretch)
{
    // A template without the placeholder is reported as an unexpected error;
    // the box is then built on a hidden stand-in.
    QWidget* placeholder = kit::requirePlaceholder(oDlg, nId);
    // The placeholder's y and x go to the constructor's nTop and nLeft, in that order. The box is
    // placed in the placeholder's parent.
    auto* box = new TZoomImage(placeholder->y(), placeholder->x(), placeholder->width(), placeholder->height(), res,
        file, true, placeholder->parentWidget());
    box->lStretch = stretch;
    box->setObjectName(placeholder->objectName());
    // The box takes the placeholder's visibility relative to their shared parent before the
    // placeholder is hidden.
    box->setVisible(placeholder->isVisibleTo(placeholder->parentWidget()));
    placeholder->hide();
    // The placeholder is deleted later rather than at once, so it can still be in use by an event
    // being handled.
    placeholder->deleteLater();
    return box;
}

TZoomImage::~TZoomImage() = default;

bool TZoomImage::LoadBmp(const QString& file)
{
    cBmpFile = file;
    // Set even when reading fails, so loadPending does not retry the same file.
    loadTried_ = true;
    ++fileReads_;
    QImageReader reader(file);
    // This applies the orientation stored in the image file.
    reader.setAutoTransform(true);
    // A path that is not a regular file gives a null picture without reading.
    hBitmap = QFileInfo(file).isFile() ? reader.read() : QImage();
    update();
    return !hBitmap.isNull();
}

void TZoomImage::setPicture(const QImage& picture)
{
    hBitmap = picture;
    // Marking the load as tried keeps a null picture from triggering a read of cBmpFile.
    loadTried_ = true;
    update();
}

void TZoomImage::loadPending()
{
    // A known file whose picture is not loaded yet is read once; a failure is
    // remembered, so an unreadable file is not read on every repaint.
    if (hBitmap.isNull() && !cBmpFile.isEmpty() && !loadTried_)
        LoadBmp(cBmpFile);
}

Colour TZoomImage::background() const
{
    QWidget* p = parentWidget();
    // The pane colour of a menu or frame parent comes first, then the parent's palette background.
    // The system button face is used only when there is no parent.
    if (auto* m = qobject_cast<TVMenu*>(p))
        return m->nClrPane;
    if (auto* f = qobject_cast<TFsdi*>(p))
        return f->nClrPane;
    if (p)
        return fromQColor(p->palette().color(p->backgroundRole()));
    return sysColour(BtnFace);
}

void TZoomImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Dc dc(painter);
    Paint(dc);
}

void TZoomImage::Paint(Dc& hDC)
{
    const int W = width();
    const int H = height();
    // The background is filled first so a picture with alpha blends over it.
    hDC.fill({ 0, 0, H, W }, background());
    loadPending();
    if (!hBitmap.isNull()) {
        const QSize own = hBitmap.size();
        // In this branch the picture is drawn at its own size from the top-left corner, without
        // fitting.
        if (lStretch) {
            hDC.painter().drawImage(QPoint(0, 0), hBitmap);
        } else if (nZoom > 0) {
            const QSize size = fitPicture(own, QSize(W, H));
            if (!size.isEmpty()) {
                hDC.painter().save();
                hDC.painter().setRenderHint(QPainter::SmoothPixmapTransform, true);
                // The picture is placed at the scroll offsets.
                hDC.painter().drawImage(QRect(QPoint(nX, nY), size), hBitmap);
                hDC.painter().restore();
            }
        }
    }
    // The callback runs last, so it draws over the picture.
    if (bPainted)
        bPainted(hDC);
}

void TZoomImage::JPaint(Dc& hDC)
{
    const int W = width();
    const int H = height();
    loadPending();
    // With no picture nothing is drawn and bPainted is not called. Unlike Paint, this method fills
    // no background.
    if (hBitmap.isNull())
        return;
    QPainter& p = hDC.painter();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QSize fitted = fitPicture(hBitmap.size(), QSize(W, H));
    if (!fitted.isEmpty())
        p.drawImage(QRect(QPoint(nX, nY), fitted), hBitmap);
    if (lStretch) {
        p.drawImage(QRect(0, 0, W, H), hBitmap);
    } else if (nZoom > 0) {
        const int w = hBitmap.width();
        const int h = hBitmap.height();
        QSize size(w, h);
        // Only the height is checked first. A 400 × 300 picture in a 164 × 164 box gives 218 ×
        // 164.
        if (h > H)
            size = QSize(static_cast<int>(static_cast<double>(w) * H / h), H);
        else if (w > W)
            size = QSize(W, static_cast<int>(static_cast<double>(h) * W / w));
        p.drawImage(QRect(QPoint(nX, nY), size), hBitmap);
    }
    p.restore();
    if (bPainted)
        bPainted(hDC);
}

} // namespace ui
