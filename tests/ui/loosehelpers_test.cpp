// The loose helpers: texts (FINDCHAR, ASPLIT, STRCOUNT), pictures by resource
// or file name, copies of areas, the colour count, the small bitmaps they
// draw, the word-wrapped text, the image strip and the size dialog.
#include "platform/kit/drawdc.h"
#include "platform/kit/responder.h"
#include "ui/loosehelpers.h"

#include "qt_support.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ui;
using kit::Colour;

namespace {

// Reads one pixel through kit::fromPixel, so the checks below compare kit::Colour values rather
// than raw QRgb ones.
Colour at(const QImage& img, int x, int y) { return kit::fromPixel(img.pixel(x, y)); }

TEST(LooseHelpers, Texts)
{
    // FINDCHAR gives the 1-based position of the nth match: in "a\b\c" the backslashes sit at 2
    // and 4, so n = 2 gives 4.
    EXPECT_EQ(FINDCHAR(QStringLiteral("a\\b\\c"), QStringLiteral("\\"), 2), 4);
    EXPECT_EQ(FINDCHAR(QStringLiteral("a\\b\\c"), QStringLiteral("\\"), 1), 2);
    // Asking for a third backslash when the text holds two yields 2, the number found, not a
    // position; no match at all gives 0.
    EXPECT_EQ(FINDCHAR(QStringLiteral("a\\b\\c"), QStringLiteral("\\"), 3), 2); // fewer: how many
    EXPECT_EQ(FINDCHAR(QStringLiteral("abc"), QStringLiteral("x"), 1), 0);
    // ASPLIT trims each piece, so the spaces around "dos" are dropped.
    EXPECT_EQ(ASPLIT(QStringLiteral("uno, dos ,tres"), QStringLiteral(",")),
        (QStringList { QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres") }));
    // A text without the separator gives an empty list, not a one-item list.
    EXPECT_TRUE(ASPLIT(QStringLiteral("uno"), QStringLiteral(",")).isEmpty());
    // The empty piece between two adjacent separators is kept: "a;;b" gives three items.
    EXPECT_EQ(ASPLIT(QStringLiteral("a;;b"), QStringLiteral(";")).size(), 3);
    EXPECT_EQ(STRCOUNT(QStringLiteral("abcabc"), QStringLiteral("bc")), 2);
    // An empty pattern counts as zero matches.
    EXPECT_EQ(STRCOUNT(QStringLiteral("abc"), QString()), 0);
    // The path comes back unchanged, spaces and accented letters included.
    EXPECT_EQ(LFN2SFNEX(QStringLiteral("/home/x/Mis imágenes/a.bmp")), QStringLiteral("/home/x/Mis imágenes/a.bmp"));
    EXPECT_EQ(FONTUNDER(QFont()).underline(), true);
    EXPECT_EQ(GETDEFFONT(), kit::guiFont());
}

TEST(LooseHelpers, ColoursOfTheScreen)
{
    // The count is 2 to the power of the depth; 2^32 = 4294967296 does not fit in 32 bits, hence
    // the 64-bit literal.
    EXPECT_EQ(coloursForDepth(32), 4294967296LL);
    EXPECT_EQ(coloursForDepth(16), 65536);
    EXPECT_EQ(coloursForDepth(8), 256);
    // Only a lower bound can be checked, since the real screen depth varies.
    EXPECT_GE(COLORES(), 256);
}

TEST(LooseHelpers, PicturesByResourceOrFile)
{
    QTemporaryDir dir;
    // An unknown resource name and a missing file both give a null image, while "lupa" is found as
    // a resource.
    EXPECT_TRUE(LOADIMAGEEX(QStringLiteral("no such picture")).isNull());
    EXPECT_TRUE(LOADIMAGEEX(dir.filePath(QStringLiteral("none.bmp"))).isNull());
    EXPECT_FALSE(LOADIMAGEEX(QStringLiteral("lupa")).isNull());
    const QString file = dir.filePath(QStringLiteral("p.bmp"));
    // A 3x2 picture of one known colour, so reading it back by file name can be checked pixel by
    // pixel.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(img.save(file));
    const QImage read = LOADIMAGEEX(file);
    ASSERT_EQ(read.size(), QSize(3, 2));
    EXPECT_EQ(at(read, 0, 0), kit::rgb(10, 20, 30));

    LoadedImage both;
    // A bitmap file makes LOADIMAGEEX2 return false, yet it still fills the bitmap member.
    EXPECT_FALSE(LOADIMAGEEX2(file, both)); // a bitmap, not an icon
    EXPECT_FALSE(both.bitmap.isNull());
    // A failed load empties both members, even after an earlier load had filled the bitmap.
    EXPECT_FALSE(LOADIMAGEEX2(QStringLiteral("nothing"), both));
    EXPECT_TRUE(both.bitmap.isNull());
    EXPECT_TRUE(both.icon.isNull());
    EXPECT_TRUE(LOADICONEX(QStringLiteral("nothing")).isNull());
    EXPECT_FALSE(LOADICONEX(QStringLiteral("APP")).isNull());
    // "APP" counts as loaded either way: as an icon or as a bitmap.
    EXPECT_TRUE(LOADIMAGEEX2(QStringLiteral("APP"), both) || !both.bitmap.isNull());
}

TEST(LooseHelpers, SavedAreasAndRestoredOnes)
{
    // Rectangles here read as top, left, bottom, right: {10, 20, 30, 60} spans rows 10 to 30 and
    // columns 20 to 60.
    QImage src = kit::makeBitmap(80, 40, kit::kWhite);
    kit::Dc dc(src);
    dc.fill(kit::Rect { 10, 20, 30, 60 }, kit::rgb(200, 0, 0));
    // The saved area is 60 - 20 = 40 wide and 30 - 10 = 20 tall, red from corner to corner.
    const QImage area = SAVESCREEN(dc, 10, 20, 30, 60);
    EXPECT_EQ(area.width(), 40);
    EXPECT_EQ(area.height(), 20);
    EXPECT_EQ(at(area, 0, 0), kit::rgb(200, 0, 0));
    EXPECT_EQ(at(area, 39, 19), kit::rgb(200, 0, 0));
    // A top equal to the bottom gives zero height and so a null image.
    EXPECT_TRUE(SAVESCREEN(dc, 10, 20, 10, 60).isNull());

    QImage target = kit::makeBitmap(80, 40, kit::kBlack);
    kit::Dc out(target);
    // The area's top-left corner lands on row 2, column 3, so pixel (3, 2) is red and (2, 2) stays
    // black.
    RESTORESCREEN(out, area, 2, 3);
    EXPECT_EQ(at(target, 3, 2), kit::rgb(200, 0, 0));
    EXPECT_EQ(at(target, 2, 2), kit::kBlack);

    // The outline box, with the pen of the context.
    QImage box = kit::makeBitmap(10, 10, kit::kWhite);
    kit::Dc b(box);
    b.setPen(kit::kBlack);
    // The outline includes both corner pixels, (1, 1) and (8, 8), and leaves the inside untouched.
    Z8BOX(b, 1, 1, 8, 8);
    EXPECT_EQ(at(box, 1, 1), kit::kBlack);
    EXPECT_EQ(at(box, 8, 8), kit::kBlack);
    EXPECT_EQ(at(box, 4, 4), kit::kWhite);
}

TEST(LooseHelpers, SmallBitmaps)
{
    // An 8x11 arrow on a magenta ground; row 5 is black from column 3 to column 7.
    const QImage arrow = CREAAROWRIGHT();
    EXPECT_EQ(arrow.size(), QSize(8, 11));
    EXPECT_EQ(at(arrow, 0, 0), kit::kMagenta);
    EXPECT_EQ(at(arrow, 3, 5), kit::kBlack);
    EXPECT_EQ(at(arrow, 7, 5), kit::kBlack);
    EXPECT_EQ(at(arrow, 3, 0), kit::kMagenta);

    // The grip is 5 pixels wide and as tall as asked, with dots in the given colour, white
    // highlights and a magenta edge.
    const QImage grip = CREAVGRIP(kit::rgb(0, 0, 128), 12);
    EXPECT_EQ(grip.size(), QSize(5, 12));
    EXPECT_EQ(at(grip, 1, 1), kit::rgb(0, 0, 128));
    EXPECT_EQ(at(grip, 3, 3), kit::kWhite);
    EXPECT_EQ(at(grip, 1, 5), kit::rgb(0, 0, 128));
    EXPECT_EQ(at(grip, 0, 0), kit::kMagenta);

    // A vertical gradient by default, darker at the top; passing false makes it run from left to
    // right.
    const QImage v = CREABITMAPEX(10, 20, kit::rgb(0, 0, 0), kit::rgb(200, 200, 200));
    EXPECT_LT(kit::redOf(at(v, 5, 2)), kit::redOf(at(v, 5, 17)));
    const QImage h = CREABITMAPEX(20, 10, kit::rgb(0, 0, 0), kit::rgb(200, 200, 200), false);
    EXPECT_LT(kit::redOf(at(h, 2, 5)), kit::redOf(at(h, 17, 5)));
    // Two colours stacked: the top is red with no blue, the bottom blue with no red.
    const QImage two = CREABITMAPEX2(10, 20, kit::rgb(255, 0, 0), {}, kit::rgb(0, 0, 255), kit::rgb(0, 0, 255));
    EXPECT_GE(kit::redOf(at(two, 5, 3)), 250);
    EXPECT_EQ(kit::blueOf(at(two, 5, 3)), 0);
    EXPECT_GE(kit::blueOf(at(two, 5, 16)), 250);
    EXPECT_EQ(kit::redOf(at(two, 5, 16)), 0);

    QImage src = kit::makeBitmap(32, 32, kit::rgb(0, 128, 0));
    // Scaling to 16x16 keeps a flat colour unchanged in the middle.
    const QImage small = GETBITMAP16(src);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(at(small, 8, 8), kit::rgb(0, 128, 0));
    EXPECT_EQ(GETBITMAPSIZE(src, 24, 12).size(), QSize(24, 12));
    // Even an unknown icon name gives a 32x32 bitmap.
    EXPECT_EQ(ICON2BMP(QStringLiteral("nothing")).size(), QSize(32, 32));

    // No band count: the two gradients draw nothing.
    QImage m = kit::makeBitmap(10, 10, kit::kWhite);
    kit::Dc mdc(m);
    EXPECT_EQ(MIRROW(mdc, kit::Rect { 0, 0, 10, 10 }, kit::kBlack, kit::rgb(1, 2, 3), true), 0);
    EXPECT_EQ(at(m, 5, 2), kit::kWhite);
}

TEST(LooseHelpers, WordWrappedText)
{
    QImage img = kit::makeBitmap(200, 200, kit::kWhite);
    kit::Dc dc(img);
    // "Xg" spans both ascent and descent, giving one full line height.
    const int line = dc.textExtent(QStringLiteral("Xg")).height();
    EXPECT_EQ(DRAWMTEXT(dc, QStringLiteral("uno"), kit::Rect { 10, 0, 200, 200 }, false), line);
    const QString longText = QStringLiteral("palabra ").repeated(30);
    // With false, DRAWMTEXT only measures; thirty words in a box 120 wide wrap to at least three
    // whole lines.
    const int h = DRAWMTEXT(dc, longText, kit::Rect { 10, 0, 200, 120 }, false);
    EXPECT_GE(h, 3 * line);
    EXPECT_EQ(h % line, 0);
    EXPECT_EQ(at(img, 5, 15), kit::kWhite); // measured only
    dc.setTextColour(kit::kBlack);
    DRAWMTEXT(dc, longText, kit::Rect { 10, 0, 200, 120 });
    int dark = 0;
    // Counts the dark pixels in the band where the wrapped text was drawn, starting at the box's
    // top, row 10.
    for (int y = 10; y < std::min(10 + h, img.height()); ++y)
        for (int x = 0; x < 120; ++x)
            dark += kit::redOf(at(img, x, y)) < 100;
    EXPECT_GT(dark, 50);
}

TEST(LooseHelpers, ImageStripAndFiles)
{
    QTemporaryDir dir;
    // The image-name list is shared between calls, so it is emptied before this test relies on its
    // contents.
    clearImageNames();
    // Each drawn with its mask: the colour of its top-left pixel is
    // transparent.
    QImage a(4, 6, QImage::Format_RGB32);
    a.fill(qRgb(255, 0, 0));
    a.setPixel(0, 0, qRgb(255, 255, 255));
    QImage b(8, 3, QImage::Format_RGB32);
    b.fill(qRgb(0, 0, 255));
    b.setPixel(0, 0, qRgb(255, 255, 255));
    const QString fa = dir.filePath(QStringLiteral("a.bmp"));
    const QString fb = dir.filePath(QStringLiteral("b.bmp"));
    ASSERT_TRUE(a.save(fa));
    ASSERT_TRUE(b.save(fb));
    // The repeated name fa is kept only once.
    ADDIMAGES({ fa, fb, fa });
    EXPECT_EQ(TEST_imageNames(), (QStringList { fa, fb }));
    const QString strip = dir.filePath(QStringLiteral("strip.bmp"));
    ASSERT_TRUE(SAVEIMAGENAS(strip));
    QImage s(strip);
    // Two slots as wide as the widest image (8) and as tall as the tallest (6): 16x6. b fills rows
    // 3 to 5 of its slot, so its masked corner is at (8, 3).
    ASSERT_EQ(s.size(), QSize(16, 6));
    EXPECT_EQ(at(s, 0, 0), kit::kMagenta); // a's masked corner
    EXPECT_EQ(at(s, 1, 0), kit::rgb(255, 0, 0)); // a, as tall as the strip
    EXPECT_EQ(at(s, 9, 0), kit::kMagenta); // above b, bottom-aligned
    EXPECT_EQ(at(s, 8, 3), kit::kMagenta); // b's masked corner
    EXPECT_EQ(at(s, 9, 5), kit::rgb(0, 0, 255));
    clearImageNames();
    // With no names, no strip is written and the call returns false.
    EXPECT_FALSE(SAVEIMAGENAS(dir.filePath(QStringLiteral("empty.bmp"))));

    const QString memo = dir.filePath(QStringLiteral("m.txt"));
    EXPECT_EQ(MEMOWRITEX(memo, QStringLiteral("Año")), 0);
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The ñ is written as the single Latin-1 byte 0xF1, not as two UTF-8 bytes.
    EXPECT_EQ(f.readAll(), QByteArray("A\xF1o"));
}

TEST(LooseHelpers, SizeDialogKeepsOrPutsBackTheSize)
{
    int size = 100;
    // DLGCHANGESIZE blocks in its modal loop, so the dialog is driven from a zero-delay timer that
    // fires inside that loop.
    QTimer::singleShot(0, [] {
        testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        QWidget* dlg = QApplication::activeModalWidget();
        auto* spin = dlg->findChild<QSpinBox*>(QStringLiteral("size"));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tamaño"));
        spin->setValue(700); // beyond the limit
        // The spin box caps its value at 600.
        EXPECT_EQ(spin->value(), 600);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Aceptar"))
                b->click();
    });
    // Accepting returns 0 and writes the capped 600 back into size.
    EXPECT_EQ(DLGCHANGESIZE(size), 0);
    EXPECT_EQ(size, 600);
    QTimer::singleShot(0, [] {
        testsupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        QWidget* dlg = QApplication::activeModalWidget();
        dlg->findChild<QSpinBox*>(QStringLiteral("size"))->setValue(50);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Cancelar"))
                b->click();
    });
    // Cancelling leaves size at 600, though the spin box was set to 50.
    DLGCHANGESIZE(size);
    EXPECT_EQ(size, 600);
}

TEST(LooseHelpers, DrivesAreTheMountedVolumes)
{
    EXPECT_FALSE(XADRIVES().isEmpty());
    EXPECT_TRUE(XADRIVES().contains(QStringLiteral("/")));
    // Asking for diskette drives gives an empty list; without an argument the list includes the
    // root volume.
    EXPECT_TRUE(XADRIVES(1).isEmpty()); // no diskette drives
}

} // namespace
