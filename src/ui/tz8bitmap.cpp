// The memory bitmap. See tz8bitmap.h.
#include "ui/tz8bitmap.h"

#include "platform/kit/bitmaps.h"

namespace ui {

std::unique_ptr<TZ8Bitmap> TZ8Bitmap::New(
    const QString& cBitmap, QWidget* oWnd, bool lMask, int nTop, int nLeft, int nMrgAlign)
{
    std::unique_ptr<TZ8Bitmap> b(new TZ8Bitmap);
    b->nTop = nTop;
    b->nLeft = nLeft;
    b->nMrgAlign = nMrgAlign;
    b->oWnd = oWnd;
    b->lMask = lMask;
    b->LoadBmp(cBitmap);
    if (lMask)
        b->MakeMask();
    return b;
}

std::unique_ptr<TZ8Bitmap> TZ8Bitmap::MakeMem(
    int nWidth, int nHeight, kit::Colour nClrPane, QWidget* oWnd, bool lMask, int nMrgAlign)
{
    std::unique_ptr<TZ8Bitmap> b(new TZ8Bitmap);
    // Negative sizes are clamped to 0, so a request of -5 × 10 makes a 0 × 10 canvas.
    nWidth = std::max(nWidth, 0);
    nHeight = std::max(nHeight, 0);
    b->hBmp = kit::makeBitmap(nWidth, nHeight, nClrPane);
    if (lMask)
        b->hBmp2 = kit::makeBitmap(nWidth, nHeight, kit::kBlack);
    b->lMem = true;
    b->oWnd = oWnd;
    b->nMrgAlign = nMrgAlign;
    // The canvas's own size is recorded here; nTop and nLeft stay 0.
    b->setSize(nWidth, nHeight);
    return b;
}

TZ8Bitmap::~TZ8Bitmap() = default;

void TZ8Bitmap::setSize(int width, int height)
{
    nWidth = width;
    nHeight = height;
    // Halves stay fractional, e.g. a width of 15 gives nMedW 7.5, so centring in alignedAt
    // subtracts the exact half.
    nMedW = nWidth / 2.0;
    nMedH = nHeight / 2.0;
}

void TZ8Bitmap::LoadBmp(const QString& name)
{
    // Cleared first, so a failed load leaves a null 0 × 0 bitmap rather than the previous picture.
    hBmp = QImage();
    setSize(0, 0);
    if (name.isEmpty())
        return;
    QImage loaded;
    // Only a name containing a dot is remembered in cBitmap; resource names leave it as it was.
    if (name.contains(u'.')) {
        cBitmap = name;
        loaded.load(name);
    } else {
        loaded = kit::bitmap(name).toImage();
    }
    if (loaded.isNull())
        return;
    // RGB32 gives one QRgb per pixel, which MakeMask's scan-line loop and the raster operations
    // rely on.
    hBmp = loaded.convertToFormat(QImage::Format_RGB32);
    setSize(hBmp.width(), hBmp.height());
}

void TZ8Bitmap::MakeMask()
{
    hBmp2 = QImage();
    if (hBmp.isNull())
        return;
    hBmp2 = hBmp.copy();
    for (int y = 0; y < hBmp2.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(hBmp2.scanLine(y));
        for (int x = 0; x < hBmp2.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                row[x] = qRgb(0, 0, 0);
    }
}

void TZ8Bitmap::Paint(kit::Dc& hDC, int top, int left)
{
    if (hBmp.isNull())
        return;
    if (hBmp2.isNull()) {
        hDC.drawImage(left, top, hBmp);
        return;
    }
    // Composed off-screen from what lies under the picture, then copied once.
    QImage under = kit::makeBitmap(nWidth, nHeight, kit::kWhite);
    // Without a readable destination the background stays the white canvas made above.
    if (const QImage* dest = hDC.image())
        under = dest->copy(left, top, nWidth, nHeight).convertToFormat(QImage::Format_RGB32);
    {
        kit::Dc off(under);
        // AND with the picture leaves the background under white pixels and mixes it elsewhere;
        // the OR with the mask then restores the picture's colour there, e.g. (dest & c) | c = c,
        // while white pixels OR black keep dest.
        off.bitBlt(0, 0, nWidth, nHeight, hBmp, 0, 0, kit::rop::SrcAnd);
        off.bitBlt(0, 0, nWidth, nHeight, hBmp2, 0, 0, kit::rop::SrcPaint);
    }
    if (hDC.image())
        hDC.drawImage(left, top, under);
    else
        hDC.drawMasked(left, top, hBmp, kit::kWhite);
}

QPoint TZ8Bitmap::alignedAt(const kit::Rect& r, const QString& cAlign) const
{
    const int m = nMrgAlign;
    const double centre = r.left + (r.right - r.left) / 2 - nMedW;
    const double middle = r.top + (r.bottom - r.top) / 2 - nMedH;
    // With a 100-wide rect at left 0, a 20-wide picture and margin 3, rightX is 77 and centre is
    // 40.
    const double rightX = r.right - nWidth - m;
    const double bottomY = r.bottom - nHeight - m;
    double x = centre;
    double y = middle;
    if (cAlign == u"TOP_LEFT") {
        x = r.left + m;
        y = r.top + m;
    } else if (cAlign == u"TOP_CENTER") {
        y = r.top + m;
    } else if (cAlign == u"TOP_RIGHT") {
        x = rightX;
        y = r.top + m;
    } else if (cAlign == u"LEFT") {
        x = r.left + m;
    } else if (cAlign == u"RIGHT") {
        x = rightX;
    } else if (cAlign == u"BOTTOM_LEFT") {
        x = r.left + m;
        y = bottomY;
    } else if (cAlign == u"BOTTOM_CENTER") {
        y = bottomY;
    } else if (cAlign == u"BOTTOM_RIGHT") {
        x = rightX;
        y = bottomY;
    }
    // The conversion to int truncates, so a centre of 40.5 lands at 40.
    return QPoint(int(x), int(y));
}

void TZ8Bitmap::PaintAlign(kit::Dc& hDC, const kit::Rect& aRect, const QString& cAlign)
{
    const QPoint at = alignedAt(aRect, cAlign);
    FastPaint(hDC, at.x(), at.y());
}

void TZ8Bitmap::FastPaint(kit::Dc& hDC, int left, int top)
{
    if (hBmp.isNull())
        return;
    if (hBmp2.isNull()) {
        hDC.drawImage(left, top, hBmp);
        return;
    }
    if (hDC.image()) {
        // OR with the mask then AND with the picture: a white pixel gives (dest | 0) & white =
        // dest, any other gives (dest | c) & c = c.
        hDC.bitBlt(left, top, nWidth, nHeight, hBmp2, 0, 0, kit::rop::SrcPaint);
        hDC.bitBlt(left, top, nWidth, nHeight, hBmp, 0, 0, kit::rop::SrcAnd);
    } else {
        // A window's context cannot be read back: the same result, drawn
        // with white as the transparent colour.
        hDC.drawMasked(left, top, hBmp, kit::kWhite);
    }
}

kit::Dc& TZ8Bitmap::BeginPaint()
{
    // Any earlier context is replaced, so a reference from a previous BeginPaint must not be used
    // after this call.
    hDCMem_ = std::make_unique<kit::Dc>(hBmp);
    return *hDCMem_;
}

void TZ8Bitmap::EndPaint() { hDCMem_.reset(); }

void TZ8Bitmap::SaveScreen(const QImage& source, int top, int left)
{
    kit::Dc& dc = BeginPaint();
    // Source and destination use the same offset, so the bitmap keeps the image at the position it
    // had in source.
    dc.bitBlt(left, top, nWidth, nHeight, source, left, top, kit::rop::SrcCopy);
    EndPaint();
}

int PBMPWIDTH(const QImage& hBmp) { return hBmp.isNull() ? 0 : hBmp.width(); }
int PBMPHEIGHT(const QImage& hBmp) { return hBmp.isNull() ? 0 : hBmp.height(); }

} // namespace ui
