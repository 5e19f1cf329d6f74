// The strip of equal cells behind TZ8ImgList (see tz8imglist.h).
#include "ui/tz8imglist.h"

#include "platform/kit/bitmaps.h"
#include "ui/loosehelpers.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace ui {

using namespace kit;

namespace {

// Side of the square an icon is rendered into, and the cell size used when the first image fails
// to load.
constexpr int kIconSide = 32;

// Copies `image` into the strip at column x0: fully transparent pixels leave
// the cell's magenta, every other pixel replaces it with its colour and alpha.
void placeInCell(QImage& strip, const QImage& image, int x0, int cellW, int cellH)
{
    // Converting to ARGB32, which is not premultiplied, stores partly transparent pixels with
    // their colour and alpha unchanged.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // Images larger than the cell are clipped to it; smaller ones leave magenta in the rest of the
    // cell.
    const int w = std::min(src.width(), cellW);
    const int h = std::min(src.height(), cellH);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(s[x]) != 0)
                d[x0 + x] = s[x];
        }
    }
}

// The masked form of a loaded image: the top-left pixel's colour made
// transparent (an image with alpha keeps its own transparency as well).
QImage masked(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The key is the exact ARGB value, so a pixel differing only in alpha from the corner is kept.
    const QRgb key = out.pixel(0, 0);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

QImage magentaStrip(int w, int h)
{
    // Dimensions are raised to at least 1 so a zero cell size still yields a valid image.
    QImage strip(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32);
    strip.fill(QColor(255, 0, 255));
    return strip;
}

} // namespace

QImage loadBitmapResourceOrFile(const QString& name)
{
    if (name.isEmpty())
        return {};
    // The resource is tried first; a file is only read when no resource of that name exists.
    const QPixmap pm = kit::bitmap(name);
    if (!pm.isNull())
        return pm.toImage();
    if (QFileInfo(name).isFile()) {
        QImage img(name);
        if (!img.isNull())
            return img;
    }
    return {};
}

TZ8ImgList::TZ8ImgList(bool grey, Colour mask)
    : nColorMask(mask)
    , lGrayScale(grey)
{
}

TZ8ImgList& TZ8ImgList::FromImage(const QString& name, std::optional<int> nImages, bool grey, Colour mask)
{
    End();
    aBmps.clear();
    nWSize = nHSize = 0;
    lGrayScale = grey;
    nColorMask = mask;
    QImage strip = loadBitmapResourceOrFile(name);
    if (strip.isNull())
        return *this;
    if (grey)
        strip = BMPTOGRAY(strip);
    // Default count: for a 160 × 17 strip, 160 / 16 = 10 images of 16 × 17; a strip 1 pixel high
    // counts as one image.
    int count = nImages.value_or(strip.height() > 1 ? strip.width() / (strip.height() - 1) : 1);
    // A given count of 0 or less is raised to 1, so the division below is never by zero.
    count = std::max(count, 1);
    nWSize = std::max(strip.width() / count, 1);
    nHSize = strip.height();
    hBmpMem = strip.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        aBmps.push_back({ QString(), nWSize, nHSize });
    return *this;
}

TZ8ImgList& TZ8ImgList::FromAImages(const QStringList& aNames, bool grey, Colour mask)
{
    // A fresh start: keeping the old strip would leave the new numbers
    // pointing at the old images.
    End();
    aBmps.clear();
    nWSize = nHSize = 0;
    lGrayScale = grey;
    nColorMask = mask;
    for (const QString& n : aNames)
        Add(n);
    return *this;
}

int TZ8ImgList::Add(const QString& cName, std::optional<bool> lIcon)
{
    if (cName.isEmpty())
        return 0;
    // Duplicates are found by a linear search on the exact name; the returned number is the index
    // plus 1.
    for (qsizetype i = 0; i < aBmps.size(); ++i)
        if (aBmps[i].name == cName)
            return static_cast<int>(i + 1);
    // The test is on the upper-cased name, so "a.ico" and "A.ICO" both count as icons.
    const bool icon = lIcon.value_or(cName.toUpper().contains(QStringLiteral(".ICO")));

    QImage image;
    int w = 0;
    int h = 0;
    if (icon) {
        const QIcon ic = cName.contains(u'.') ? QIcon(cName) : kit::icon(cName);
        if (!ic.isNull() && !ic.availableSizes().isEmpty()) {
            image = QImage(kIconSide, kIconSide, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            ic.paint(&p, QRect(0, 0, kIconSide, kIconSide));
        }
        // Icons always take 32 × 32 whatever sizes the icon offers, even when nothing was
        // rendered.
        w = h = kIconSide;
    } else {
        image = loadBitmapResourceOrFile(cName);
        w = image.width();
        h = image.height();
    }

    // The first image fixes the cell size for the whole list; later images are clipped to it.
    if (aBmps.isEmpty()) {
        nWSize = image.isNull() ? kIconSide : w;
        nHSize = image.isNull() ? kIconSide : h;
    }
    if (image.isNull()) {
        // A failed first image leaves the cell size free for the next one.
        if (aBmps.isEmpty())
            nWSize = nHSize = 0;
        return 0;
    }

    aBmps.push_back({ cName, w, h });
    const int count = static_cast<int>(aBmps.size());
    // The strip is rebuilt one cell wider on every add and the old cells copied in.
    QImage strip = magentaStrip(nWSize * count, nHSize);
    if (!hBmpMem.isNull()) {
        QPainter p(&strip);
        // Source mode copies the old pixels with their alpha instead of blending them over
        // magenta.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, hBmpMem);
    }
    QImage drawn = icon ? image : masked(image);
    if (lGrayScale)
        drawn = icon ? BMPTOGRAY(drawn) : masked(BMPTOGRAY(image));
    placeInCell(strip, drawn, nWSize * (count - 1), nWSize, nHSize);
    hBmpMem = std::move(strip);
    return count;
}

QImage TZ8ImgList::cellImage(int n) const
{
    if (n < 1 || n > GetCount() || hBmpMem.isNull())
        return {};
    const Entry& e = aBmps[n - 1];
    // An entry smaller than the cell gives a smaller copy, without the cell's magenta margin.
    const int w = std::min(e.width, nWSize);
    const int h = std::min(e.height, nHSize);
    return hBmpMem.copy(nWSize * (n - 1), 0, w, h);
}

void TZ8ImgList::Draw(
    Dc& hDC, int n, int nRow, int nCol, bool lDisable, std::optional<int> w, std::optional<int> h) const
{
    QImage cell = cellImage(n);
    if (cell.isNull())
        return;
    const int width = w.value_or(nWidth(n));
    const int height = h.value_or(nHeight(n));
    if (width <= 0 || height <= 0)
        return;
    // Only resized when a size other than the stored one is asked for.
    if (width != cell.width() || height != cell.height())
        cell = cell.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation); // colour on colour
    if (lDisable)
        DRAWSTATE(hDC, std::nullopt, cell, nCol, nRow, 0, 0, 4 + 32);
    else
        hDC.drawMasked(nCol, nRow, cell);
}

void TZ8ImgList::DrawAlign(Dc& hDC, int n, const Rect& r, bool lDisable, int nAlign) const
{
    const int w = nWidth(n);
    const int h = nHeight(n);
    int x = r.left;
    int y = r.top;
    // Keypad layout: e.g. nAlign 6 gives col 2 and row 1, right edge and vertically centred;
    // values outside 1–9 give top left.
    const int col = (nAlign >= 1 && nAlign <= 9) ? (nAlign - 1) % 3 : 0;
    const int row = (nAlign >= 1 && nAlign <= 9) ? (nAlign - 1) / 3 : 0;
    if (col == 1)
        x = r.left + (r.width() - w) / 2;
    else if (col == 2)
        x = r.right - w;
    if (row == 1)
        y = r.top + (r.height() - h) / 2;
    else if (row == 2)
        y = r.bottom - h;
    // Draw takes the row (y) before the column (x).
    Draw(hDC, n, y, x, lDisable);
}

void TZ8ImgList::End() { hBmpMem = QImage(); }

int TZ8ImgList::nWidth(int n) const { return (n >= 1 && n <= GetCount()) ? aBmps[n - 1].width : 0; }
int TZ8ImgList::nHeight(int n) const { return (n >= 1 && n <= GetCount()) ? aBmps[n - 1].height : 0; }

QImage TZ8ImgList::GetBitmap(int n, std::optional<int> w, std::optional<int> h) const
{
    if (n < 1 || n > GetCount())
        return {};
    const int width = w.value_or(nWidth(n));
    const int height = h.value_or(nHeight(n));
    if (width <= 0 || height <= 0)
        return {};
    // Filled with the mask colour so the transparent parts of the image show that colour, which
    // ImgList then masks out.
    QImage out = makeBitmap(width, height, nColorMask);
    {
        Dc dc(out);
        Draw(dc, n, 0, 0, false, width, height);
    }
    return out;
}

bool TZ8ImgList::ToFile(int n, const QString& cFile, std::optional<int> w, std::optional<int> h) const
{
    const QImage bmp = GetBitmap(n, w, h);
    // The file is always written in BMP format, whatever its extension.
    return !bmp.isNull() && bmp.save(cFile, "BMP");
}

HImageList TZ8ImgList::ImgList(int n) const
{
    const QImage bmp = GetBitmap(n);
    if (bmp.isNull())
        return nullptr;
    // Colour depth by the display's colour count.
    const double colours = static_cast<double>(COLORES());
    // Four-bit colour is used for any count not matched below, e.g. 16 colours; more than 65536
    // colours gives 24-bit.
    unsigned flags = ILC_COLOR4;
    if (colours > 65536)
        flags = ILC_COLOR24;
    else if (colours == 32768 || colours == 65536)
        flags = ILC_COLOR16;
    else if (colours == 256)
        flags = ILC_COLOR8;
    HImageList list = IMAGELIST_CREATE(nWSize, nHSize, flags | ILC_MASK, 1, 0);
    // Added twice, unmasked and masked, so the list holds two images for one entry.
    IMAGELIST_ADD(list, bmp, QImage());
    IMAGELIST_ADDMASKED(list, bmp, nColorMask);
    return list;
}

} // namespace ui
