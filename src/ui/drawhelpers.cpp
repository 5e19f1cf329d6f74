// The named drawing helpers over the drawing layer (see drawhelpers.h).
#include "ui/drawhelpers.h"

#include "platform/kit/ansi.h"
#include "platform/kit/picture.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

using namespace kit;

// ---- Device contexts and bitmaps -------------------------------------------------

MemDc::MemDc()
    : bitmap_(makeBitmap(1, 1))
    , dc_(std::make_unique<Dc>(bitmap_))
{
}

QImage MemDc::selectBitmap(QImage bitmap)
{
    dc_.reset();
    QImage previous = std::move(bitmap_);
    bitmap_ = bitmap.isNull() ? makeBitmap(1, 1) : std::move(bitmap);
    dc_ = std::make_unique<Dc>(bitmap_);
    return previous;
}

std::unique_ptr<MemDc> CREATECOMPATIBLEDC(const Dc*) { return std::make_unique<MemDc>(); }
std::unique_ptr<MemDc> COMPATDC(const Dc* hDC) { return CREATECOMPATIBLEDC(hDC); }

QImage CREATECOMPATIBLEBITMAP(const Dc*, int nWidth, int nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return {};
    return makeBitmap(nWidth, nHeight, kBlack);
}

QImage COMPATBMP(const Dc* hDC, int nWidth, int nHeight) { return CREATECOMPATIBLEBITMAP(hDC, nWidth, nHeight); }

int BMPWIDTH(const QImage& hBitmap) { return hBitmap.isNull() ? 0 : hBitmap.width(); }
int BMPHEIGHT(const QImage& hBitmap) { return hBitmap.isNull() ? 0 : hBitmap.height(); }

// ---- Bit blits -------------------------------------------------------------------

bool BITBLT(Dc& hDCDest, int nX, int nY, int nWidth, int nHeight, const Dc& hDCSrc, int nXSrc, int nYSrc, unsigned nRop)
{
    const QImage* src = hDCSrc.image();
    if (!src && nRop != rop::Blackness && nRop != rop::Whiteness && nRop != rop::DstInvert)
        return false;
    return hDCDest.bitBlt(nX, nY, nWidth, nHeight, src ? *src : QImage(), nXSrc, nYSrc, nRop);
}

bool STRETCHBLT(Dc& hDCDest, int nX, int nY, int nWidth, int nHeight, const Dc& hDCSrc, int nXSrc, int nYSrc,
    int nWidthSrc, int nHeightSrc, unsigned nRop)
{
    const QImage* src = hDCSrc.image();
    if (!src)
        return false;
    return hDCDest.stretchBlt(nX, nY, nWidth, nHeight, *src, nXSrc, nYSrc, nWidthSrc, nHeightSrc, nRop);
}

int SETSTRETCHBLTMODE(Dc& hDC, int nMode) { return hDC.setStretchMode(nMode); }

// ---- Gradients -------------------------------------------------------------------

namespace {

// Running colour of the band gradients: each channel × 256, stepping by a
// truncated 256th of the difference per band.
struct BandColour {
    int r, g, b;
    int dr, dg, db;

    BandColour(Colour from, Colour to, int divisor)
        : r(redOf(from) * 256)
        , g(greenOf(from) * 256)
        , b(blueOf(from) * 256)
        , dr(((redOf(to) - redOf(from)) * 256) / divisor)
        , dg(((greenOf(to) - greenOf(from)) * 256) / divisor)
        , db(((blueOf(to) - blueOf(from)) * 256) / divisor)
    {
    }
    Colour current() const { return rgb((r / 256) & 0xFF, (g / 256) & 0xFF, (b / 256) & 0xFF); }
    void advance()
    {
        r += dr;
        g += dg;
        b += db;
    }
};

enum class BandFill { Brush, Opaque, NullPenRectangle };

void bands(Dc& dc, const Rect& a, Colour from, Colour to, bool vertical, int n, BandFill how)
{
    if (n <= 0)
        return;
    const int d = n > 1 ? n : 1;
    BandColour colour(from, to, d);
    const int length = (vertical ? a.bottom - a.top : a.right - a.left) / d;
    int start = vertical ? a.top : a.left;
    const int last = vertical ? a.bottom : a.right;
    for (int i = 0; i < n; ++i) {
        const int end = (i == n - 1) ? last : start + length;
        const Rect band
            = vertical ? Rect { start, a.left, end + 1, a.right } : Rect { a.top, start, a.bottom, end + 1 };
        const Colour c = colour.current();
        switch (how) {
        case BandFill::Brush:
            dc.fill(band, c);
            break;
        case BandFill::Opaque:
            dc.opaqueFill(band, c);
            break;
        case BandFill::NullPenRectangle: {
            const auto pen = dc.setPen(std::nullopt);
            const auto brush = dc.setBrush(c);
            dc.rectangle(band);
            dc.setBrush(brush);
            dc.setPen(pen);
            break;
        }
        }
        start = end;
        colour.advance();
    }
}

int bandCount(const Rect& a, bool vertical, int cap)
{
    const int extent = vertical ? a.bottom - a.top : a.right - a.left;
    return std::min(extent, cap);
}

} // namespace

void Z8DEGRADA(Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, bool lVertical)
{
    bands(hDC, aRect, nClrFrom, nClrTo, lVertical, bandCount(aRect, lVertical, 100), BandFill::Brush);
}

void DEGRADASO(Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, bool lVertical)
{
    bands(hDC, aRect, nClrFrom, nClrTo, lVertical, bandCount(aRect, lVertical, 150), BandFill::Opaque);
}

void VERTICALGRADIENT(Dc& hDC, const Rect& aRect, Colour nClrTop, Colour nClrBottom)
{
    int h = aRect.bottom - aRect.top;
    if (h < 2)
        return;
    if (h == 2)
        h = 3;
    for (int i = 0; i <= h - 2; ++i) {
        const double w = 1.0 - static_cast<double>(i) / (h - 2);
        auto mix
            = [w](int top, int bottom) { return static_cast<int>(top * w) + static_cast<int>(bottom * (1.0 - w)); };
        const Colour c = rgb(mix(redOf(nClrTop), redOf(nClrBottom)), mix(greenOf(nClrTop), greenOf(nClrBottom)),
            mix(blueOf(nClrTop), blueOf(nClrBottom)));
        const int y = aRect.top + 1 + i;
        hDC.opaqueFill({ y, aRect.left, y + 1, aRect.right }, c);
    }
}

void VGRADIENTFILL(Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, int nSteps)
{
    // Its bands run from top to bottom, so the height is what caps them.
    bands(hDC, aRect, nClrFrom, nClrTo, true, std::min(nSteps, aRect.bottom - aRect.top), BandFill::NullPenRectangle);
}

void HGRADIENTFILL(Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, int nSteps)
{
    bands(hDC, aRect, nClrFrom, nClrTo, false, std::min(nSteps, aRect.right - aRect.left), BandFill::NullPenRectangle);
}

// ---- Fills, boxes, edges and arrows ----------------------------------------------

void FILLSOLIRC(Dc& hDC, const Rect& aRect, Colour nColor) { hDC.opaqueFill(aRect, nColor); }

void FILLSOLIDRECT(Dc& hDC, const Rect& aRect, Colour nColor)
{
    const Colour old = hDC.bkColour();
    hDC.opaqueFill(aRect, nColor);
    hDC.setBkColour(old);
}

void BOXEX(Dc& hDC, const Rect& aRect, std::optional<Colour> nColor)
{
    const auto brush = hDC.setBrush(std::nullopt);
    if (nColor) {
        const auto pen = hDC.setPen(*nColor);
        hDC.rectangle(aRect);
        hDC.setPen(pen);
    } else {
        hDC.rectangle(aRect);
    }
    hDC.setBrush(brush);
}

bool ROUNDRECT(Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, int nWidth, int nHeight)
{
    const Rect r { nTop, nLeft, nBottom, nRight };
    if (r.isEmpty())
        return false;
    hDC.roundRect(r, nWidth, nHeight);
    return true;
}

bool DRAWEDGE(Dc& hDC, const Rect& aRect, int nEdge, int nFlags) { return hDC.drawEdge(aRect, nEdge, nFlags); }

bool DRAWSTATE(
    Dc& hDC, std::optional<Colour>, const QImage& hImage, int nX, int nY, int nWidth, int nHeight, int nFlags)
{
    constexpr int kTypeMask = 0x0F;
    constexpr int kBitmap = 0x4;
    constexpr int kDisabled = 0x20;
    if ((nFlags & kTypeMask) != kBitmap || hImage.isNull())
        return false;
    const int w = nWidth > 0 ? std::min(nWidth, hImage.width()) : hImage.width();
    const int h = nHeight > 0 ? std::min(nHeight, hImage.height()) : hImage.height();
    const QImage part = hImage.copy(0, 0, w, h);
    if (nFlags & kDisabled)
        hDC.drawDisabled(nX, nY, part);
    else
        hDC.drawImage(nX, nY, part);
    return true;
}

namespace {

void chevrons(Dc& dc, int nTop, int nLeft, int nBottom, int nRight, Colour pen, bool down)
{
    const int x = nLeft + (nRight - nLeft) / 2;
    const int y = nTop + (nBottom - nTop) / 2;
    const auto old = dc.setPen(pen);
    if (down) {
        dc.polyline({ { x - 3, y - 3 }, { x, y }, { x + 4, y - 4 } });
        dc.polyline({ { x - 2, y - 3 }, { x, y - 1 }, { x + 3, y - 4 } });
        dc.polyline({ { x - 3, y + 1 }, { x, y + 4 }, { x + 4, y } });
        dc.polyline({ { x - 2, y + 1 }, { x, y + 3 }, { x + 3, y } });
    } else {
        dc.polyline({ { x - 3, y - 1 }, { x, y - 4 }, { x + 4, y } });
        dc.polyline({ { x - 2, y - 1 }, { x, y - 3 }, { x + 3, y } });
        dc.polyline({ { x - 3, y + 3 }, { x, y }, { x + 4, y + 4 } });
        dc.polyline({ { x - 2, y + 3 }, { x, y + 1 }, { x + 3, y + 4 } });
    }
    dc.setPen(old);
}

} // namespace

void ARROWDOWN(Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, Colour nClrPen, Colour)
{
    chevrons(hDC, nTop, nLeft, nBottom, nRight, nClrPen, true);
}

void ARROWUP(Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, Colour nClrPen, Colour)
{
    chevrons(hDC, nTop, nLeft, nBottom, nRight, nClrPen, false);
}

bool PTINRECT(int nRow, int nCol, const Rect& aRect) { return aRect.contains(nRow, nCol); }

bool Z8_EXTFLOODFILL(Dc& hDC, int nRow, int nCol, Colour nColor) { return hDC.floodFill(nCol, nRow, nColor); }

// ---- Grey images -----------------------------------------------------------------

namespace {

void greyInPlace(QImage& img)
{
    const QRgb magenta = toPixel(kMagenta) & 0x00FFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            if ((px & 0x00FFFFFF) == magenta)
                continue;
            const int g = std::max({ qRed(px), qGreen(px), qBlue(px) });
            line[x] = qRgba(g, g, g, qAlpha(px));
        }
    }
}

} // namespace

QImage BMPTOGRAY(const QImage& hBitmap)
{
    if (hBitmap.isNull())
        return {};
    QImage out = hBitmap.convertToFormat(hBitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    greyInPlace(out);
    return out;
}

QImage ICONTOGRAY(const QIcon& hIcon)
{
    QImage out = makeBitmap(33, 33, kMagenta);
    if (!hIcon.isNull()) {
        QPainter p(&out);
        hIcon.paint(&p, QRect(0, 0, 32, 32));
    }
    greyInPlace(out);
    return out;
}

// ---- Fonts -----------------------------------------------------------------------

QFont CREAFBOLD(const QFont& hFont) { return boldFont(hFont); }
QFont CREAFUNDER(const QFont& hFont) { return underlineFont(hFont); }
QFont CREATEFONTUNDERLINE(const QFont& hFont) { return underlineFont(hFont); }
QFont CREAFCAPT() { return captionFont(); }

// ---- Themes ----------------------------------------------------------------------

bool Z8_ISAPPTHEMED() { return false; }
bool Z8_ISTHEMEACTIVE() { return false; }
long Z8_OPENTHEMEDATA(long, const QString&) { return 0; }
long Z8_CLOSETHEMEDATA(long) { return kThemeUnavailable; }
long Z8_DRAWTHEMEBACKGROUND(long, Dc&, int, int, const Rect&) { return kThemeUnavailable; }

// ---- Image lists -----------------------------------------------------------------

HImageList IMAGELIST_CREATE(int nWidth, int nHeight, unsigned nFlags, int nInitial, int)
{
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    auto list = std::make_shared<SystemImageList>();
    list->width = nWidth;
    list->height = nHeight;
    list->flags = nFlags;
    list->images.reserve(std::max(nInitial, 0));
    return list;
}

namespace {

int addCells(const HImageList& list, const QImage& bitmap, const std::function<QImage(const QImage&)>& maskOf)
{
    if (!list || bitmap.isNull() || bitmap.width() < list->width)
        return -1;
    const int first = static_cast<int>(list->images.size());
    const int cells = bitmap.width() / list->width;
    for (int i = 0; i < cells; ++i) {
        QImage cell = makeBitmap(list->width, list->height, kBlack);
        {
            QPainter p(&cell);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, bitmap, i * list->width, 0, list->width, list->height);
        }
        list->masks.push_back(maskOf(cell));
        list->images.push_back(std::move(cell));
    }
    return first;
}

} // namespace

int IMAGELIST_ADD(const HImageList& hImageList, const QImage& hBitmap, const QImage& hMask)
{
    int index = 0;
    return addCells(hImageList, hBitmap, [&](const QImage&) {
        QImage m = makeBitmap(hImageList->width, hImageList->height, kBlack);
        if (!hMask.isNull()) {
            QPainter p(&m);
            p.drawImage(0, 0, hMask, index * hImageList->width, 0, hImageList->width, hImageList->height);
        }
        ++index;
        return m;
    });
}

int IMAGELIST_ADDMASKED(const HImageList& hImageList, const QImage& hBitmap, Colour nClrMask)
{
    return addCells(hImageList, hBitmap, [&](const QImage& cell) {
        QImage m = makeBitmap(cell.width(), cell.height(), kBlack);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (fromPixel(cell.pixel(x, y)) == nClrMask)
                    m.setPixel(x, y, 0xFFFFFFFF);
        return m;
    });
}

// ---- Text, numbers and files -----------------------------------------------------

std::array<int, 2> GETSIZETEXT(const Dc& hDC, const QString& cText)
{
    const QSize s = hDC.textExtent(cText);
    return { s.width(), s.height() };
}

QByteArray ANSITOWIDE(const QByteArray& cText)
{
    const QString text = fromAnsi(std::string_view(cText.constData(), static_cast<std::size_t>(cText.size())))
                             .normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(text.size() * 2 + 1);
    for (const QChar ch : text) {
        out.append(static_cast<char>(ch.unicode() & 0xFF));
        out.append(static_cast<char>(ch.unicode() >> 8));
    }
    out.append('\0');
    return out;
}

double FLOOR(const QVariant& nValue)
{
    return kit::kindOf(nValue) == kit::ValueKind::Number ? std::floor(nValue.toDouble()) : 0.0;
}

QVariant CGETFILEEX(const QString& cFilter, const QVariant& cTitle, const QString& cInitialFolder, const QVariant&,
    const QVariant&, const QVariant&, const QVariant&, std::optional<QString> cFileName)
{
    const QString title
        = cTitle.typeId() == QMetaType::QString ? cTitle.toString().left(127) : QStringLiteral("Select the file");
    // "Description|pattern|Description|pattern" becomes Qt's filter list.
    const QStringList parts = cFilter.left(398).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    QFileDialog dialog(QApplication::activeWindow(), title, cInitialFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (cFileName)
        dialog.selectFile(*cFileName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return QString();
    if (files.size() == 1)
        return files.front();
    constexpr qsizetype kMaxFiles = 63;
    if (files.size() > kMaxFiles)
        files = files.mid(0, kMaxFiles);
    return files;
}

} // namespace ui
