// The named drawing helpers: band gradients to the pixel, grey copies, hit
// tests, arrows, fills, image lists and the small text/number/file helpers.
#include "ui/drawhelpers.h"

#include "qt_support.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

// Reads a pixel back as the helpers' Colour so checks compare with rgb() values; x is the column,
// y the row.
Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

} // namespace

TEST(BandGradient, HundredBandsOverTwoHundredFiftyRows)
{
    // Black to red, vertical, over rows 0..249 of a taller image.
    QImage img = makeBitmap(4, 253, kWhite);
    {
        Dc dc(img);
        // Rectangles are top, left, bottom, right: here rows 0 to 250 and columns 0 to 4 of a 4 ×
        // 253 image, so rows 251 and 252 stay white.
        Z8DEGRADA(dc, { 0, 0, 250, 4 }, kBlack, rgb(255, 0, 0), true);
    }
    // 255 × 256 = 65280, divided by 100 bands gives 652.8, kept as 652; band 1 is then 652 / 256 =
    // 2 and band 50 is 32600 / 256 = 127.
    const int step = (255 * 256) / 100; // 652, truncated
    // Band i shows on rows 2i and 2i + 1 (its third row is overdrawn by the next).
    for (int i = 0; i < 99; ++i) {
        const int red = (i * step) / 256;
        EXPECT_EQ(at(img, 0, 2 * i), rgb(red, 0, 0)) << "band " << i;
        EXPECT_EQ(at(img, 3, 2 * i + 1), rgb(red, 0, 0)) << "band " << i;
    }
    // The last band runs from row 198 to the bottom and one row past it.
    const Colour last = rgb((99 * step) / 256, 0, 0);
    // Band 99 is 99 × 652 / 256 = 252, not 255: the truncated step keeps the far end short of the
    // to-colour. Row 250, the rectangle's bottom, is painted too.
    for (int y = 198; y <= 250; ++y)
        EXPECT_EQ(at(img, 1, y), last) << y;
    EXPECT_EQ(at(img, 1, 251), kWhite);
    EXPECT_EQ(at(img, 0, 0), kBlack); // exactly the from-colour
}

TEST(BandGradient, ExtremeSizesAndEqualColours)
{
    QImage img = makeBitmap(3, 4, kWhite);
    {
        Dc dc(img);
        // Rectangle {1, 0, 2, 3} is row 1, columns 0 to 2: one row tall, so a single band in the
        // from-colour.
        DEGRADASO(dc, { 1, 0, 2, 3 }, kBlack, rgb(0, 0, 255), true); // 1 pixel: one band
        // Top and bottom both 3: zero rows, so nothing is drawn and row 3 stays white.
        DEGRADASO(dc, { 3, 0, 3, 3 }, kBlack, kBlack, true); // 0 pixels: nothing
        EXPECT_EQ(dc.bkColour(), kBlack); // opaque fills leave it
    }
    EXPECT_EQ(at(img, 0, 1), kBlack);
    EXPECT_EQ(at(img, 0, 3), kWhite);
    EXPECT_EQ(at(img, 0, 0), kWhite);

    QImage same = makeBitmap(40, 2, kWhite);
    {
        Dc dc(same);
        // Equal end colours give a zero step, so every band across the 40 columns is that same
        // colour.
        Z8DEGRADA(dc, { 0, 0, 2, 40 }, rgb(9, 99, 199), rgb(9, 99, 199), false);
    }
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ(at(same, x, 1), rgb(9, 99, 199)) << x;
}

TEST(BandGradient, HorizontalCapsAtHundredAndFifty)
{
    QImage img = makeBitmap(301, 1, kWhite);
    {
        Dc dc(img);
        // 300 columns are capped to 150 bands of 2 columns; the step is 150 × 256 / 150 = 256, so
        // band i has red i × 256 / 256 = i: column 3 is band 1, column 299 is band 149.
        DEGRADASO(dc, { 0, 0, 1, 300 }, kBlack, rgb(150, 0, 0), false);
    }
    // 150 bands of 2 columns: band i at columns 2i, 2i + 1, red = i.
    EXPECT_EQ(at(img, 0, 0), rgb(0, 0, 0));
    EXPECT_EQ(at(img, 3, 0), rgb(1, 0, 0));
    EXPECT_EQ(at(img, 297, 0), rgb(148, 0, 0));
    EXPECT_EQ(at(img, 299, 0), rgb(149, 0, 0));
}

TEST(RowGradient, TwoRowsTakeBothEnds)
{
    QImage img = makeBitmap(2, 5, kWhite);
    {
        Dc dc(img);
        // The start colour lands one row below the rectangle's top: row 0 stays white, row 1 takes
        // the start colour and row 2, the bottom, the end colour.
        VERTICALGRADIENT(dc, { 0, 0, 2, 2 }, rgb(10, 20, 30), rgb(200, 100, 50));
    }
    EXPECT_EQ(at(img, 0, 0), kWhite);
    EXPECT_EQ(at(img, 0, 1), rgb(10, 20, 30));
    EXPECT_EQ(at(img, 0, 2), rgb(200, 100, 50));
    EXPECT_EQ(at(img, 0, 3), kWhite);

    QImage tall = makeBitmap(1, 12, kWhite);
    {
        Dc dc(tall);
        // The same shift over 12 rows: start colour on row 1, end colour on row 11.
        VERTICALGRADIENT(dc, { 0, 0, 12, 1 }, kBlack, rgb(100, 100, 100));
    }
    EXPECT_EQ(at(tall, 0, 1), kBlack);
    EXPECT_EQ(at(tall, 0, 11), rgb(100, 100, 100));
    EXPECT_EQ(at(tall, 0, 0), kWhite);
}

TEST(CountedGradient, StepsAndCaps)
{
    QImage img = makeBitmap(30, 4, kWhite);
    {
        Dc dc(img);
        // A band count of 0 draws nothing at all.
        HGRADIENTFILL(dc, { 0, 0, 4, 30 }, kBlack, rgb(0, 0, 240), 0); // no bands
    }
    EXPECT_EQ(at(img, 5, 1), kWhite);
    {
        Dc dc(img);
        // 60 bands over 30 columns are capped to one column each; step 240 × 256 / 30 = 2048, so
        // column 29 gets blue 29 × 2048 / 256 = 232.
        HGRADIENTFILL(dc, { 0, 0, 4, 30 }, kBlack, rgb(0, 0, 240), 60); // capped at 30
    }
    EXPECT_EQ(at(img, 0, 0), kBlack);
    EXPECT_EQ(at(img, 29, 0), rgb(0, 0, (29 * ((240 * 256) / 30)) / 256));
    EXPECT_EQ(at(img, 5, 3), kWhite); // the null-pen rectangle stops a row short

    QImage tall = makeBitmap(3, 10, kWhite);
    {
        Dc dc(tall);
        // Step 250 × 256 / 5 = 12800; the last band, rows 8 and 9, gets green 4 × 12800 / 256 =
        // 200.
        VGRADIENTFILL(dc, { 0, 0, 10, 3 }, kBlack, rgb(0, 250, 0), 5); // 5 bands of 2 rows
    }
    EXPECT_EQ(at(tall, 0, 0), kBlack);
    EXPECT_EQ(at(tall, 0, 9), rgb(0, (4 * ((250 * 256) / 5)) / 256, 0));
    EXPECT_EQ(at(tall, 2, 5), kWhite); // the null-pen rectangle stops a column short
}

TEST(GreyImages, BrightestChannelAndMagentaKept)
{
    QImage src = makeBitmap(3, 1, kMagenta);
    src.setPixel(1, 0, toPixel(rgb(255, 0, 0)));
    src.setPixel(2, 0, toPixel(rgb(0x60, 0x40, 0x20)));
    // Each pixel turns grey at the level of its brightest channel: 0x60, 0x40, 0x20 gives 0x60 and
    // pure red gives white; magenta pixels keep their colour.
    const QImage grey = BMPTOGRAY(src);
    EXPECT_EQ(at(grey, 0, 0), kMagenta);
    EXPECT_EQ(at(grey, 1, 0), kWhite);
    EXPECT_EQ(at(grey, 2, 0), rgb(0x60, 0x60, 0x60));
    EXPECT_EQ(at(src, 1, 0), rgb(255, 0, 0)); // the source is unchanged
    EXPECT_TRUE(BMPTOGRAY(QImage()).isNull());

    QImage iconImage(32, 32, QImage::Format_ARGB32);
    iconImage.fill(Qt::transparent);
    {
        QPainter p(&iconImage);
        p.fillRect(8, 8, 16, 16, QColor(0x20, 0x80, 0x40));
    }
    // The icon comes back one pixel wider and taller than 32 × 32; the extra column, the extra row
    // and the transparent pixels are magenta, and the square 0x20, 0x80, 0x40 turns 0x80 grey.
    const QImage g = ICONTOGRAY(QIcon(QPixmap::fromImage(iconImage)));
    ASSERT_EQ(g.size(), QSize(33, 33));
    EXPECT_EQ(at(g, 32, 10), kMagenta); // last column
    EXPECT_EQ(at(g, 10, 32), kMagenta); // last row
    EXPECT_EQ(at(g, 2, 2), kMagenta); // the icon's transparent pixels
    EXPECT_EQ(at(g, 12, 12), rgb(0x80, 0x80, 0x80));
}

TEST(HitTest, LeftAndTopInsideRightAndBottomOutside)
{
    // PTINRECT takes the row first: (30, 25) fails on the bottom edge, (15, 40) on the right edge
    // and (9, 25) above the top.
    const Rect r { 10, 20, 30, 40 };
    EXPECT_TRUE(PTINRECT(10, 20, r));
    EXPECT_TRUE(PTINRECT(29, 39, r));
    EXPECT_FALSE(PTINRECT(30, 25, r));
    EXPECT_FALSE(PTINRECT(15, 40, r));
    EXPECT_FALSE(PTINRECT(9, 25, r));
}

TEST(Arrows, DoubleChevronsAroundTheCentre)
{
    QImage img = makeBitmap(20, 20, kWhite);
    {
        Dc dc(img);
        // The arrow is drawn with lines only, in the pen colour, so the brush argument leaves no
        // mark.
        ARROWDOWN(dc, 0, 0, 20, 20, kBlack, rgb(255, 0, 0)); // the brush colour changes nothing
    }
    // Centre (10, 10): line 1 is (7,7) -> (10,10) -> (14,6), its end left out.
    EXPECT_EQ(at(img, 7, 7), kBlack);
    EXPECT_EQ(at(img, 10, 10), kBlack);
    EXPECT_EQ(at(img, 13, 7), kBlack);
    EXPECT_EQ(at(img, 14, 6), kWhite);
    // Line 3, one chevron lower: (7,11) -> (10,14).
    EXPECT_EQ(at(img, 7, 11), kBlack);
    EXPECT_EQ(at(img, 10, 14), kBlack);
    // (10, 12) lies between the two chevrons and stays white: the arrow is two separate lines, not
    // a filled shape.
    EXPECT_EQ(at(img, 10, 12), kWhite);

    QImage up = makeBitmap(20, 20, kWhite);
    {
        Dc dc(up);
        ARROWUP(dc, 0, 0, 20, 20, kBlack, kBlack);
    }
    EXPECT_EQ(at(up, 10, 6), kBlack); // apex of line 1
    EXPECT_EQ(at(up, 10, 10), kBlack); // apex of line 3
    EXPECT_EQ(at(up, 14, 10), kWhite); // end of line 1 left out
}

TEST(Fills, OpaqueFillsAndTheirBackgroundColour)
{
    QImage img = makeBitmap(4, 2, kWhite);
    Dc dc(img);
    dc.setBkColour(kBlack);
    // Fills row 0, columns 0 and 1; the background colour it sets for the fill is put back
    // afterwards.
    FILLSOLIDRECT(dc, { 0, 0, 1, 2 }, kMagenta);
    EXPECT_EQ(dc.bkColour(), kBlack); // put back
    // Fills row 1 the same way but leaves the background colour as its fill colour.
    FILLSOLIRC(dc, { 1, 0, 2, 2 }, rgb(1, 2, 3));
    EXPECT_EQ(dc.bkColour(), rgb(1, 2, 3)); // left as the fill set it
    EXPECT_EQ(dc.pixel(1, 0), kMagenta);
    EXPECT_EQ(dc.pixel(1, 1), rgb(1, 2, 3));
    EXPECT_EQ(dc.pixel(3, 0), kWhite);
}

TEST(Boxes, OutlinesKeepTheContextsPenAndBrush)
{
    QImage img = makeBitmap(6, 6, kWhite);
    {
        Dc dc(img);
        dc.setPen(rgb(0, 0, 255));
        dc.setBrush(rgb(0, 255, 0));
        // With a colour given, the outline is drawn in it and the context's pen and brush are
        // restored; the second call has none and uses the pen.
        BOXEX(dc, { 1, 1, 5, 5 }, kBlack);
        EXPECT_EQ(dc.pen(), std::optional<Colour>(rgb(0, 0, 255)));
        EXPECT_EQ(dc.brush(), std::optional<Colour>(rgb(0, 255, 0)));
        BOXEX(dc, { 0, 0, 6, 6 }); // the context's own pen
        EXPECT_TRUE(ROUNDRECT(dc, 2, 2, 5, 5, 2, 2));
        // An empty rectangle makes ROUNDRECT fail without drawing.
        EXPECT_FALSE(ROUNDRECT(dc, 4, 4, 4, 4, 2, 2));
    }
    EXPECT_EQ(at(img, 1, 3), kBlack);
    EXPECT_EQ(at(img, 0, 3), rgb(0, 0, 255));
    EXPECT_EQ(at(img, 3, 2), rgb(0, 0, 255)); // the small rounded box, in the context's pen
    EXPECT_EQ(at(img, 2, 2), kWhite); // its corner left out
}

TEST(StateDrawing, DisabledBitmapAndUnknownTypes)
{
    QImage bmp = makeBitmap(3, 3, kMagenta);
    bmp.setPixel(1, 1, toPixel(kBlack));
    QImage img = makeBitmap(5, 5, rgb(90, 90, 90));
    {
        Dc dc(img);
        // Type 4 is a bitmap and is accepted; type 1 is a text and is refused, as is a null image.
        EXPECT_TRUE(DRAWSTATE(dc, std::nullopt, bmp, 0, 0, 0, 0, 4 + 32));
        EXPECT_FALSE(DRAWSTATE(dc, std::nullopt, bmp, 0, 0, 0, 0, 1)); // a text, not a bitmap
        EXPECT_FALSE(DRAWSTATE(dc, std::nullopt, QImage(), 0, 0, 0, 0, 4));
    }
    // The bitmap's black pixel comes out in the button-shadow colour at (1, 1), with a highlight
    // copy one pixel down and right at (2, 2).
    EXPECT_EQ(at(img, 1, 1), sysColour(BtnShadow));
    EXPECT_EQ(at(img, 2, 2), sysColour(BtnHighlight));
}

TEST(MemoryContexts, BitmapsBlitsAndStretches)
{
    EXPECT_EQ(BMPWIDTH(QImage()), 0);
    EXPECT_EQ(BMPHEIGHT(QImage()), 0);
    // A width of 0 gives a null image rather than an empty bitmap.
    EXPECT_TRUE(CREATECOMPATIBLEBITMAP(nullptr, 0, 5).isNull());
    const QImage bmp = COMPATBMP(nullptr, 7, 3);
    EXPECT_EQ(BMPWIDTH(bmp), 7);
    EXPECT_EQ(BMPHEIGHT(bmp), 3);

    auto mem = CREATECOMPATIBLEDC(nullptr);
    // A fresh memory context holds a 1 × 1 bitmap until another is selected.
    EXPECT_EQ(mem->bitmap().size(), QSize(1, 1));
    QImage source = makeBitmap(2, 2, kWhite);
    source.setPixel(0, 0, toPixel(rgb(255, 0, 0)));
    mem->selectBitmap(source);
    auto dest = COMPATDC(nullptr);
    dest->selectBitmap(makeBitmap(4, 4, kBlack));
    // Copies the 2 × 2 source to (1, 1): its red (0, 0) lands on (1, 1), its white (1, 1) on (2,
    // 2), and (0, 0) keeps black.
    EXPECT_TRUE(BITBLT(dest->dc(), 1, 1, 2, 2, mem->dc(), 0, 0, rop::SrcCopy));
    EXPECT_EQ(dest->dc().pixel(1, 1), rgb(255, 0, 0));
    EXPECT_EQ(dest->dc().pixel(2, 2), kWhite);
    EXPECT_EQ(dest->dc().pixel(0, 0), kBlack);

    // Setting a mode returns the previous one, BlackOnWhite on a fresh context.
    EXPECT_EQ(SETSTRETCHBLTMODE(dest->dc(), stretch::ColorOnColor), stretch::BlackOnWhite);
    // Stretching 2 × 2 onto 4 × 4 doubles each pixel, so (2, 1) takes the white of source (1, 0).
    EXPECT_TRUE(STRETCHBLT(dest->dc(), 0, 0, 4, 4, mem->dc(), 0, 0, 2, 2, rop::SrcCopy));
    EXPECT_EQ(dest->dc().pixel(1, 1), rgb(255, 0, 0)); // each source pixel became 2 × 2
    EXPECT_EQ(dest->dc().pixel(2, 1), kWhite);
    QImage window = makeBitmap(1, 1);
    QPainter painter(&window);
    Dc noImage(painter);
    // A Dc over a painter has no bitmap to read from, so BITBLT from it fails.
    EXPECT_FALSE(BITBLT(dest->dc(), 0, 0, 1, 1, noImage, 0, 0, rop::SrcCopy)); // a window is no source
}

TEST(ImageLists, CellsMasksAndIndexes)
{
    // A cell width of 0 yields no list.
    EXPECT_EQ(IMAGELIST_CREATE(0, 16, ILC_MASK, 1, 0), nullptr);
    HImageList list = IMAGELIST_CREATE(4, 4, ILC_COLOR24 | ILC_MASK, 1, 0);
    ASSERT_NE(list, nullptr);
    QImage two = makeBitmap(8, 4, kMagenta);
    two.setPixel(5, 1, toPixel(kBlack));
    // The 8 × 4 strip is cut into two 4 × 4 cells; ADD returns the first new index, 0, and
    // ADDMASKED adds two more from index 2.
    EXPECT_EQ(IMAGELIST_ADD(list, two, QImage()), 0);
    EXPECT_EQ(IMAGELIST_ADDMASKED(list, two, kMagenta), 2);
    ASSERT_EQ(list->images.size(), 4);
    // Strip pixel (5, 1) falls in the second cell at (1, 1), image 3; its mask is black where
    // opaque and white where the pixel matched magenta.
    EXPECT_EQ(fromPixel(list->images[3].pixel(1, 1)), kBlack);
    EXPECT_EQ(fromPixel(list->masks[3].pixel(1, 1)), kBlack); // opaque
    EXPECT_EQ(fromPixel(list->masks[3].pixel(0, 0)), kWhite); // transparent
    EXPECT_EQ(IMAGELIST_ADD(nullptr, two, QImage()), -1);
    EXPECT_EQ(IMAGELIST_ADDMASKED(list, QImage(), kMagenta), -1);
}

TEST(Fonts, CopiesWithOneAttributeChanged)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setItalic(true);
    // Each helper returns a copy with one attribute changed, so italic and the pixel size survive
    // the bold copy.
    const QFont bold = CREAFBOLD(f);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_TRUE(bold.italic());
    EXPECT_EQ(bold.pixelSize(), 13);
    EXPECT_TRUE(CREAFUNDER(f).underline());
    EXPECT_EQ(CREAFUNDER(f).weight(), f.weight());
    EXPECT_TRUE(CREATEFONTUNDERLINE(f).underline());
    EXPECT_EQ(CREAFCAPT().weight(), QFont::Bold);
}

TEST(Themes, NoThemeLibraryHere)
{
    // With no theme library the queries answer false or 0, while close and draw return non-zero;
    // the draw leaves the pixels untouched.
    EXPECT_FALSE(Z8_ISAPPTHEMED());
    EXPECT_FALSE(Z8_ISTHEMEACTIVE());
    EXPECT_EQ(Z8_OPENTHEMEDATA(0, QStringLiteral("EXPLORERBAR")), 0);
    EXPECT_NE(Z8_CLOSETHEMEDATA(0), 0);
    QImage img = makeBitmap(2, 2, kWhite);
    Dc dc(img);
    EXPECT_NE(Z8_DRAWTHEMEBACKGROUND(0, dc, 8, 0, { 0, 0, 2, 2 }), 0);
    EXPECT_EQ(dc.pixel(0, 0), kWhite);
}

TEST(TextAndNumbers, WideTextFloorAndSizes)
{
    // Windows-1252 bytes become UTF-16 little-endian followed by a single zero byte; empty input
    // gives just that byte.
    EXPECT_EQ(ANSITOWIDE(QByteArray()), QByteArray(1, '\0'));
    EXPECT_EQ(ANSITOWIDE(QByteArrayLiteral("ab")), QByteArray("a\0b\0\0", 5));
    // Windows-1252 0xE1 is á (U+00E1); 0x80 is the euro sign (U+20AC).
    EXPECT_EQ(ANSITOWIDE(QByteArray("\xE1\x80", 2)), QByteArray("\xE1\x00\xAC\x20\x00", 5));

    // FLOOR rounds toward minus infinity, so -1.5 gives -2.
    EXPECT_EQ(FLOOR(-1.5), -2.0);
    EXPECT_EQ(FLOOR(2.75), 2.0);
    EXPECT_EQ(FLOOR(7), 7.0);
    // A string, even a numeric one, and an empty QVariant both give 0.
    EXPECT_EQ(FLOOR(QStringLiteral("3.5")), 0.0);
    EXPECT_EQ(FLOOR(QVariant()), 0.0);

    QImage img = makeBitmap(1, 1);
    Dc dc(img);
    // The pair is the text's width then height, as the context measures it.
    const auto size = GETSIZETEXT(dc, QStringLiteral("Kestrova"));
    EXPECT_EQ(size[0], dc.textExtent(QStringLiteral("Kestrova")).width());
    EXPECT_EQ(size[1], dc.textExtent(QStringLiteral("Kestrova")).height());
    EXPECT_GT(size[0], 0);
}

TEST(OpenFileDialog, OneFileSeveralFilesAndCancel)
{
    testsupport::TempDir dir;
    for (const char* name : { "a.txt", "b.txt", "c.dat" }) {
        QFile f(QString::fromStdString((dir / name).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString folder = QString::fromStdString(dir.str());
    // Answers the dialog from the event loop once it is up.
    auto answer = [](std::function<void(QFileDialog*)> act) {
        QTimer::singleShot(0, [act] {
            // The queued lambda runs inside the dialog's event loop, so it waits until the file
            // dialog is the active modal widget.
            testsupport::waitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                act(d);
        });
    };

    answer([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select the file"));
        d->selectFile(QStringLiteral("a.txt"));
        static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, through the public base
    });
    // The filter alternates names and patterns separated by "|"; with no title given the dialog
    // takes its default title.
    const QVariant one = CGETFILEEX(QStringLiteral("Textos|*.txt|Todos|*.*"), QVariant(), folder);
    EXPECT_EQ(one.toString(), folder + QStringLiteral("/a.txt"));

    answer([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Elija"));
        EXPECT_EQ(d->nameFilters().value(0), QStringLiteral("Textos (*.txt)"));
        // Two quoted names select several files, and the result becomes a QStringList of full
        // paths.
        d->selectFile(QStringLiteral("\"a.txt\" \"b.txt\""));
        static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, through the public base
    });
    const QVariant several = CGETFILEEX(QStringLiteral("Textos|*.txt"), QStringLiteral("Elija"), folder);
    EXPECT_EQ(
        several.toStringList(), QStringList({ folder + QStringLiteral("/a.txt"), folder + QStringLiteral("/b.txt") }));

    answer([](QFileDialog* d) { d->reject(); });
    const QVariant none = CGETFILEEX(QStringLiteral("Todos|*.*"), QVariant(), folder);
    // Cancelling gives an empty QString, not an invalid QVariant.
    EXPECT_EQ(none.typeId(), QMetaType::QString);
    EXPECT_TRUE(none.toString().isEmpty());
}
