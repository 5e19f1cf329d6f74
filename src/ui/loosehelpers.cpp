// Loose helpers. See loosehelpers.h.
#include "ui/loosehelpers.h"

#include "platform/kit/ansi.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/filedialogs.h"
#include "shell/msgbox.h"
#include "ui/drawhelpers.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

// The list of image paths that ADDIMAGES fills, SAVEIMAGENAS reads and GENIMAGELIST and
// clearImageNames empty. A function-local static makes it on first use.
QStringList& imageList()
{
    static QStringList names;
    return names;
}

QImage magenta(int w, int h) { return kit::makeBitmap(std::max(w, 0), std::max(h, 0), kit::kMagenta); }

} // namespace

// ---- Reached by the program ------------------------------------------------------

qint64 coloursForDepth(int bitsPerPixel)
{
    // The count is 2 to the power of the depth, so 24 bits gives 16777216. The shift stops at 62
    // to fit in qint64, and a depth of 0 or less gives 1.
    if (bitsPerPixel <= 0)
        return 1;
    return qint64(1) << std::min(bitsPerPixel, 62);
}

qint64 COLORES()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the depth is taken as 32 bits.
    return coloursForDepth(screen ? screen->depth() : 32);
}

QImage LOADIMAGEEX(const QString& cName)
{
    if (cName.isEmpty())
        return {};
    // A named bitmap is tried before a file on disk. Either one comes back as RGB32, and anything
    // else gives a null image.
    if (kit::hasBitmap(cName))
        return kit::bitmap(cName).toImage().convertToFormat(QImage::Format_RGB32);
    QImage file;
    if (QFileInfo(cName).isFile() && file.load(cName))
        return file.convertToFormat(QImage::Format_RGB32);
    return {};
}

QImage SAVESCREEN(const kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight)
{
    const int w = nRight - nLeft;
    const int h = nBottom - nTop;
    // The size comes from the corners: top 10, left 5, bottom 30, right 45 gives 40 × 20. When the
    // context has no image, the black bitmap is returned with nothing copied into it.
    if (w <= 0 || h <= 0)
        return {};
    QImage out = kit::makeBitmap(w, h, kit::kBlack);
    if (const QImage* src = hDC.image()) {
        kit::Dc dc(out);
        dc.bitBlt(0, 0, w, h, *src, nLeft, nTop, kit::rop::SrcCopy);
    }
    return out;
}

// ---- The rest of the module ------------------------------------------------------

void AZ8BOX(kit::Dc& hDC, const kit::Rect& r)
{
    hDC.moveTo(r.left, r.top);
    hDC.lineTo(r.right, r.top);
    hDC.lineTo(r.right, r.bottom);
    hDC.lineTo(r.left, r.bottom);
    hDC.lineTo(r.left, r.top);
}

void Z8BOX(kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight)
{
    AZ8BOX(hDC, kit::Rect { nTop, nLeft, nBottom, nRight });
}

QFont FONTUNDER(const QFont& oFont) { return CREATEFONTUNDERLINE(oFont); }

QImage GETBITMAP16(const QImage& hImage, int nWidth, int nHeight)
{
    // A negative height makes the result square.
    if (nHeight < 0)
        nHeight = nWidth;
    QImage out = magenta(nWidth, nHeight);
    // A null source or an empty size gives the magenta bitmap with nothing drawn on it.
    if (hImage.isNull() || out.isNull())
        return out;
    QImage src = hImage.convertToFormat(QImage::Format_RGB32);
    {
        // The white area touching (1, 1) is filled with the context's brush,
        // which a fresh context has white.
        kit::Dc s(src);
        s.setBrush(kit::kWhite);
        if (s.pixel(1, 1) == kit::kWhite)
            s.floodFill(1, 1, kit::kWhite);
    }
    kit::Dc dc(out);
    // The whole source is stretched or shrunk into nWidth × nHeight in colour-on-colour mode.
    dc.setStretchMode(kit::stretch::ColorOnColor);
    dc.stretchBlt(0, 0, nWidth, nHeight, src, 0, 0, src.width(), src.height(), kit::rop::SrcCopy);
    return out;
}

QImage GETBITMAP16(const QIcon& hIcon, int nWidth, int nHeight)
{
    if (hIcon.isNull())
        return GETBITMAP16(QImage(), nWidth, nHeight);
    // The icon is drawn over magenta, so the pixels it leaves uncovered stay magenta before the
    // bitmap path runs.
    QImage icon = magenta(32, 32);
    {
        QPainter p(&icon);
        hIcon.paint(&p, 0, 0, 32, 32);
    }
    return GETBITMAP16(icon, nWidth, nHeight);
}

QImage GETBITMAPSIZE(const QImage& hBitmap, int nWidth, int nHeight) { return GETBITMAP16(hBitmap, nWidth, nHeight); }

int MIRROW(kit::Dc& hDC, const kit::Rect& r, kit::Colour nClr1, kit::Colour nClr2, bool lVertical)
{
    // No band count is passed, so the counted gradients draw no band.
    constexpr int kBands = 0;
    // The box is split at its middle; top 0 and bottom 21 give mid 10. Vertically, the second half
    // runs from nClr2 back to nClr1.
    if (lVertical) {
        const int mid = r.top + r.height() / 2;
        VGRADIENTFILL(hDC, kit::Rect { r.top, r.left, mid, r.right }, nClr1, nClr2, kBands);
        VGRADIENTFILL(hDC, kit::Rect { mid, r.left, r.bottom, r.right }, nClr2, nClr1, kBands);
    } else {
        const int mid = r.left + r.width() / 2;
        HGRADIENTFILL(hDC, kit::Rect { r.top, r.left, r.bottom, mid }, nClr1, nClr2, kBands);
        HGRADIENTFILL(hDC, kit::Rect { r.top, mid, r.bottom, r.right }, nClr1, nClr2, kBands);
    }
    return 0;
}

QStringList XADRIVES(int nType)
{
    QStringList out;
    // Only types 0 and 2 list anything: the root paths of the mounted volumes that are valid and
    // ready. Any other type gives an empty list.
    if (nType != 0 && nType != 2)
        return out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            out.append(v.rootPath());
    return out;
}

void RESTORESCREEN(kit::Dc& hDC, const QImage& hBitmap, int nRow, int nCol)
{
    // The column is the x coordinate and the row is the y coordinate.
    if (!hBitmap.isNull())
        hDC.drawImage(nCol, nRow, hBitmap);
}

const QStringList& TEST_imageNames() { return imageList(); }
void clearImageNames() { imageList().clear(); }

void ADDIMAGES(const QStringList& aFiles)
{
    for (const QString& f : aFiles)
        if (!imageList().contains(f))
            imageList().append(f);
}

bool SAVEIMAGENAS(const QString& cFile)
{
    std::vector<QImage> images;
    int w = 0;
    int h = 0;
    // Each cell is as wide as the widest image and as tall as the tallest one. Images sit at the
    // left of their cell and at its bottom. With 16×16 and 24×20 images the strip is 48×20, and
    // the first image is drawn at (0, 4).
    for (const QString& name : imageList()) {
        QImage img(LFN2SFNEX(name));
        if (img.isNull())
            continue;
        img = img.convertToFormat(QImage::Format_RGB32);
        w = std::max(w, img.width());
        h = std::max(h, img.height());
        images.push_back(img);
    }
    if (images.empty() || w == 0 || h == 0)
        return false;
    QImage strip = magenta(w * int(images.size()), h);
    {
        kit::Dc dc(strip);
        for (size_t i = 0; i < images.size(); ++i)
            dc.drawMasked(int(i) * w, h - images[i].height(), images[i]);
    }
    // QSaveFile replaces the target only on commit, so a failed save leaves an existing file as it
    // was.
    QSaveFile out(cFile);
    if (!out.open(QIODevice::WriteOnly) || !strip.save(&out, "BMP"))
        return false;
    return out.commit();
}

void GENIMAGELIST()
{
    // Each round asks for files and adds them to the list, then asks whether to finish; "no"
    // starts another round. The save dialog is offered only when the last round chose files, and
    // the save writes every round's images.
    clearImageNames();
    for (;;) {
        const QVariant chosen = CGETFILEEX(QStringLiteral("*.bmp"), QStringLiteral("Seleccione imágenes"));
        QStringList files;
        // CGETFILEEX returns a list for several files, a text for one and an empty text when
        // cancelled.
        if (chosen.typeId() == QMetaType::QStringList)
            files = chosen.toStringList();
        else if (!chosen.toString().isEmpty())
            files.append(chosen.toString());
        ADDIMAGES(files);
        if (!MSGYESNO(QStringLiteral("Desea terminar el proceso")))
            continue;
        if (!files.isEmpty()) {
            const QString target
                = kit::chooseSaveFile(QStringLiteral("Guardar imagen como..."), QString(), QStringLiteral("*.bmp"));
            if (!target.isEmpty())
                SAVEIMAGENAS(target);
        }
        return;
    }
}

QString LFN2SFNEX(const QString& cPath) { return cPath; }

int FINDCHAR(const QString& cText, const QString& cSub, int nOccurrence)
{
    // The search restarts just past each match. The result is the 1-based position of the
    // nOccurrence-th match: "a,b,c" with "," and 2 gives 4. When there are fewer matches, it
    // returns how many were found.
    if (cSub.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = cText.indexOf(cSub, from);
        if (at < 0)
            return count;
        ++count;
        if (count == nOccurrence)
            return int(at) + 1;
        from = at + cSub.size();
    }
}

int DLGCHANGESIZE(int& nSize, bool lAtCursor)
{
    // The first value is kept so that cancelling restores it.
    const int first = nSize;
    QDialog dlg(QApplication::activeWindow(), Qt::Tool);
    dlg.setWindowTitle(QStringLiteral("Tamaño"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* spin = new QSpinBox(&dlg);
    spin->setObjectName(QStringLiteral("size"));
    spin->setRange(30, 600);
    // The spin box accepts 30 to 600, so a starting size of 10 is shown as 30.
    spin->setValue(std::clamp(nSize, 30, 600));
    layout->addWidget(spin);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* ok = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    dlg.resize(165, 96);
    if (lAtCursor)
        dlg.move(QCursor::pos());
    if (dlg.exec() == QDialog::Accepted)
        nSize = spin->value();
    else
        nSize = first;
    // The answer is passed back through nSize; the return value is always 0.
    return 0;
}

int STRCOUNT(const QString& cText, const QString& cSub)
{
    if (cSub.isEmpty())
        return 0;
    return int(cText.count(cSub));
}

QStringList ASPLIT(const QString& cText, const QString& cSep)
{
    // A text without the separator gives an empty list rather than a one-item list. Each piece is
    // trimmed, and empty pieces stay in the list.
    if (cSep.isEmpty() || !cText.contains(cSep))
        return {};
    QStringList out;
    for (const QString& piece : cText.split(cSep))
        out.append(piece.trimmed());
    return out;
}

QIcon LOADICONEX(const QString& cName)
{
    if (cName.isEmpty())
        return {};
    const QIcon res = kit::icon(cName);
    if (!res.isNull())
        return res;
    if (QFileInfo(cName).isFile()) {
        const QIcon file(cName);
        // A file is accepted as an icon only if it reports sizes or draws a 32 × 32 pixmap.
        if (!file.availableSizes().isEmpty() || !file.pixmap(32, 32).isNull())
            return file;
    }
    return {};
}

bool LOADIMAGEEX2(const QString& cName, LoadedImage& hImage)
{
    hImage = LoadedImage();
    hImage.bitmap = LOADIMAGEEX(cName);
    // When a bitmap loads, the icon is not tried and stays null.
    if (!hImage.bitmap.isNull())
        return false;
    hImage.icon = LOADICONEX(cName);
    return !hImage.icon.isNull();
}

QFont GETDEFFONT() { return kit::guiFont(); }

// Both theme queries answer false on this platform, so this is false.
bool LTHEMES() { return Z8_ISAPPTHEMED() && Z8_ISTHEMEACTIVE(); }

QImage CREAVGRIP(kit::Colour nColor, int nHeight)
{
    QImage out = magenta(5, nHeight);
    if (out.isNull())
        return out;
    kit::Dc dc(out);
    // Each dot takes 4 rows: a white 2×2 square, then a 2×2 square of nColor one pixel up and left
    // that covers part of it. A height of 12 gives 3 dots.
    for (int k = 0; k < nHeight / 4; ++k) {
        dc.fill(kit::Rect { 2 + 4 * k, 2, 4 + 4 * k, 4 }, kit::kWhite);
        dc.fill(kit::Rect { 1 + 4 * k, 1, 3 + 4 * k, 3 }, nColor);
    }
    return out;
}

QImage CREAAROWRIGHT()
{
    QImage out = magenta(8, 11);
    kit::Dc dc(out);
    dc.setPen(kit::kBlack);
    dc.setBrush(kit::kBlack);
    // A solid black triangle points right, from (2,0) through (7,5) to (2,10), on a magenta
    // background.
    dc.polygon({ QPoint(2, 0), QPoint(7, 5), QPoint(2, 10) });
    return out;
}

QImage CREABITMAPEX(int nWidth, int nHeight, kit::Colour nClr1, std::optional<kit::Colour> nClr2, bool lVertical)
{
    // Without a second colour the fill is a single colour. The horizontal fill uses 60 bands over
    // a rectangle two rows taller than the image.
    const kit::Colour to = nClr2.value_or(nClr1);
    QImage out = kit::makeBitmap(std::max(nWidth, 0), std::max(nHeight, 0), kit::kBlack);
    if (out.isNull())
        return out;
    kit::Dc dc(out);
    if (lVertical)
        VERTICALGRADIENT(dc, kit::Rect { 0, 0, nHeight, nWidth }, nClr1, to);
    else
        HGRADIENTFILL(dc, kit::Rect { 0, 0, nHeight + 2, nWidth }, nClr1, to, 60);
    return out;
}

QImage CREABITMAPEX2(int nWidth, int nHeight, kit::Colour nClr1, std::optional<kit::Colour> nClr2, kit::Colour nClr3,
    kit::Colour nClr4, bool lVertical)
{
    const kit::Colour to = nClr2.value_or(nClr1);
    QImage out = kit::makeBitmap(std::max(nWidth, 0), std::max(nHeight, 0), kit::kBlack);
    if (out.isNull())
        return out;
    kit::Dc dc(out);
    if (lVertical) {
        // The lower gradient starts one row above the middle, so the halves overlap. A height of
        // 20 gives rows 0–10 from nClr1 to the second colour, and rows 9 down from nClr3 to nClr4.
        // The horizontal branch does not use nClr3 or nClr4.
        const int mid = nHeight / 2;
        VERTICALGRADIENT(dc, kit::Rect { 0, 0, mid, nWidth }, nClr1, to);
        VERTICALGRADIENT(dc, kit::Rect { mid - 1, 0, nHeight + 2, nWidth }, nClr3, nClr4);
    } else {
        HGRADIENTFILL(dc, kit::Rect { 0, 0, nHeight + 2, nWidth }, nClr1, to, 60);
    }
    return out;
}

int MEMOWRITEX(const QString& cFile, const QString& cText)
{
    QFile f(cFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The text is written as the bytes kit::toAnsi returns. A file that cannot be opened is
        // skipped without a sign, since the result is 0 either way.
        const std::string bytes = kit::toAnsi(cText);
        f.write(bytes.data(), qint64(bytes.size()));
    }
    return 0;
}

int DRAWMTEXT(kit::Dc& hDC, const QString& cText, const kit::Rect& aRect, bool lDraw)
{
    const int width = aRect.right - aRect.left;
    // The added blank ends the last word like the others, so every word carries the blanks that
    // follow it.
    const QString text = cText + u' ';
    // Words with the blanks that follow them.
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        while (j < text.size() && text.at(j) != u' ')
            ++j;
        while (j < text.size() && text.at(j) == u' ')
            ++j;
        words.append(text.mid(i, j - i));
        i = j;
    }
    auto drawLine = [&](const QString& line, int row, int h) {
        if (lDraw && !line.isEmpty())
            hDC.drawText(
                line, kit::Rect { row, aRect.left, row + h, aRect.right }, kit::dt::SingleLine | kit::dt::NoPrefix);
    };
    int row = aRect.top;
    // The height starts as that of "X", so an empty text still counts one line.
    int height = hDC.textExtent(QStringLiteral("X")).height();
    QString line;
    for (const QString& word : words) {
        const QString tried = line + word.trimmed();
        const auto size = GETSIZETEXT(hDC, tried);
        // The width is tested without the word's blanks and must stay strictly below the box
        // width. The first word of a line is always taken, even when it is too wide.
        if (line.isEmpty() || size[0] < width) {
            line += word;
            height = size[1];
            continue;
        }
        drawLine(line, row, height);
        row += height;
        line = word;
        height = GETSIZETEXT(hDC, line)[1];
    }
    drawLine(line, row, height);
    return row + height - aRect.top;
}

QImage ICON2BMP(const QString& cIcon)
{
    // An icon that does not load leaves a plain 32 × 32 magenta bitmap.
    QImage out = magenta(32, 32);
    const QIcon icon = LOADICONEX(cIcon);
    if (!icon.isNull()) {
        QPainter p(&out);
        icon.paint(&p, 0, 0, 32, 32);
    }
    return out;
}

} // namespace ui
