// The image list: numbering, the strip of cells, masked and disabled
// drawing, and the bitmaps, files and system lists made from it.
#include "ui/tz8imglist.h"

#include "test_support.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;
using namespace kit;

namespace {

Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

QString path(const testsupport::TempDir& dir, const char* name)
{
    // Joins the temporary directory and the name with the directory's / operator, then turns the
    // result into a QString.
    return QString::fromStdString((dir / name).string());
}

// An opaque 16 × 16 bitmap file: white background, a black square in the middle.
QString squareFile(const testsupport::TempDir& dir, const char* name, Colour fill = kBlack)
{
    // The black square covers columns and rows 4 to 11 inclusive, 8 × 8 pixels. Its white
    // background is the top-left colour, which the list treats as transparent.
    QImage img = makeBitmap(16, 16, kWhite);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            img.setPixel(x, y, toPixel(fill));
    const QString p = path(dir, name);
    img.save(p, "PNG");
    return p;
}

} // namespace

TEST(ImageList, NamesAreStoredOnce)
{
    TZ8ImgList list;
    // Indexes start at 1, and adding a name already in the list returns its first index. The strip
    // grows one 16-pixel cell per image, so two images give 32 × 16.
    EXPECT_EQ(list.Add(QStringLiteral("16_nuevo")), 1);
    EXPECT_EQ(list.Add(QStringLiteral("16_modif")), 2);
    EXPECT_EQ(list.Add(QStringLiteral("16_nuevo")), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.hBmpMem.size(), QSize(32, 16));
    EXPECT_EQ(list.nWSize, 16);
    EXPECT_EQ(list.nHSize, 16);
    // An empty name adds nothing and returns 0.
    EXPECT_EQ(list.Add(QString()), 0);
}

TEST(ImageList, AMissingFirstImageLeavesTheCellSizeFree)
{
    testsupport::TempDir dir;
    TZ8ImgList list;
    // A missing first image returns 0 and leaves the strip null. The later 24 × 20 image then sets
    // the cell size instead of a fixed 16.
    EXPECT_EQ(list.Add(QStringLiteral("no_such_bitmap")), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.hBmpMem.isNull());
    QImage big = makeBitmap(24, 20, kWhite);
    big.save(path(dir, "big.png"), "PNG");
    EXPECT_EQ(list.Add(path(dir, "big.png")), 1);
    EXPECT_EQ(list.nWSize, 24);
    EXPECT_EQ(list.nHSize, 20);
}

TEST(ImageList, TheTopLeftColourIsTransparentEverywhere)
{
    testsupport::TempDir dir;
    // Top-left pixel red (not the white background): red vanishes wherever it is.
    QImage img = makeBitmap(16, 16, kWhite);
    img.setPixel(0, 0, toPixel(rgb(255, 0, 0)));
    img.setPixel(8, 8, toPixel(rgb(255, 0, 0)));
    img.setPixel(9, 9, toPixel(kBlack));
    img.save(path(dir, "odd.png"), "PNG");
    TZ8ImgList list;
    ASSERT_EQ(list.Add(path(dir, "odd.png")), 1);
    QImage target = makeBitmap(16, 16, rgb(0, 0, 255));
    {
        Dc dc(target);
        list.Draw(dc, 1, 0, 0);
    }
    // Both red pixels, at (0,0) and (8,8), let the blue show, because red is the top-left colour.
    // Black at (9,9) and white at (3,3) are drawn.
    EXPECT_EQ(at(target, 0, 0), rgb(0, 0, 255));
    EXPECT_EQ(at(target, 8, 8), rgb(0, 0, 255));
    EXPECT_EQ(at(target, 9, 9), kBlack);
    EXPECT_EQ(at(target, 3, 3), kWhite);
}

TEST(ImageList, SoftEdgesStayCleanOnAnyBackground)
{
    testsupport::TempDir dir;
    // A transparent image with one half-transparent black pixel.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(5, 5, qRgba(0, 0, 0, 128));
    img.setPixel(6, 6, qRgba(0, 0, 0, 255));
    img.save(path(dir, "soft.png"), "PNG");
    TZ8ImgList list;
    ASSERT_EQ(list.Add(path(dir, "soft.png")), 1);
    QImage target = makeBitmap(16, 16, kWhite);
    {
        Dc dc(target);
        list.Draw(dc, 1, 0, 0);
    }
    const QColor half(target.pixel(5, 5));
    // Half-transparent black over white is expected to come out grey, about 127 with equal
    // channels. Full black stays black, and the fully transparent corner leaves the white.
    EXPECT_NEAR(half.red(), 127, 2); // grey: blended on white, no magenta cast
    EXPECT_EQ(half.red(), half.blue());
    EXPECT_EQ(half.green(), half.red());
    EXPECT_EQ(at(target, 6, 6), kBlack);
    EXPECT_EQ(at(target, 0, 0), kWhite);
}

TEST(ImageList, DrawingPlacesScalesAndDisables)
{
    testsupport::TempDir dir;
    TZ8ImgList list;
    ASSERT_EQ(list.Add(squareFile(dir, "sq.png")), 1);
    QImage target = makeBitmap(40, 40, rgb(100, 100, 100));
    {
        Dc dc(target);
        // Square pixels 4 to 11 land at x 14 to 21 and y 7 to 14, so (13,7) and (22,14) keep the
        // grey.
        list.Draw(dc, 1, 3, 10); // row 3, column 10
        // A width of 32 doubles the 16-pixel cell horizontally, so square columns 4 to 11 become x
        // 8 to 23 from column 0. Row 22 falls inside the scaled square.
        list.Draw(dc, 1, 20, 0, false, 32, 8); // scaled
        list.Draw(dc, 7, 0, 0); // no such image: nothing
    }
    // The white background is the masked colour: only the square shows.
    EXPECT_EQ(at(target, 10 + 4, 3 + 4), kBlack);
    EXPECT_EQ(at(target, 10 + 3, 3 + 4), rgb(100, 100, 100));
    EXPECT_EQ(at(target, 10 + 11, 3 + 11), kBlack);
    EXPECT_EQ(at(target, 10 + 12, 3 + 11), rgb(100, 100, 100));
    EXPECT_EQ(at(target, 8, 22), kBlack); // scaled: the square now 16 wide at x 8..23
    EXPECT_EQ(at(target, 23, 22), kBlack);
    EXPECT_EQ(at(target, 24, 22), rgb(100, 100, 100));
    EXPECT_EQ(at(target, 7, 22), rgb(100, 100, 100));

    QImage grey = makeBitmap(20, 20, rgb(100, 100, 100));
    {
        Dc dc(grey);
        // The fourth argument true draws the image disabled. The square's corner (4,4) comes out
        // in the shadow colour, and (12,12), one pixel past its bottom-right corner, comes out in
        // the highlight colour.
        list.Draw(dc, 1, 0, 0, true);
    }
    EXPECT_EQ(at(grey, 4, 4), sysColour(BtnShadow));
    EXPECT_EQ(at(grey, 12, 12), sysColour(BtnHighlight));
    EXPECT_EQ(at(grey, 1, 1), rgb(100, 100, 100)); // the white background vanished
}

TEST(ImageList, AlignedDrawingUsesTheKeypadLayout)
{
    testsupport::TempDir dir;
    TZ8ImgList list;
    ASSERT_EQ(list.Add(squareFile(dir, "sq.png")), 1);
    struct Case {
        int align, x, y;
    };
    // The expected offsets fit a 40-wide, 30-high area. Centring (5) gives (40 − 16) / 2 = 12 and
    // (30 − 16) / 2 = 7. Align 9 gives the far corner (24,14), align 3 gives (24,0), and 0 behaves
    // like 1.
    const Case cases[] = { { 1, 0, 0 }, { 5, 12, 7 }, { 9, 24, 14 }, { 3, 24, 0 }, { 0, 0, 0 } };
    for (const Case& c : cases) {
        QImage target = makeBitmap(40, 30, rgb(100, 100, 100));
        {
            Dc dc(target);
            list.DrawAlign(dc, 1, { 0, 0, 30, 40 }, false, c.align);
        }
        EXPECT_EQ(at(target, c.x + 4, c.y + 4), kBlack) << "align " << c.align;
        EXPECT_EQ(at(target, c.x + 11, c.y + 11), kBlack) << "align " << c.align;
        EXPECT_EQ(at(target, c.x + 3, c.y + 3), rgb(100, 100, 100)) << "align " << c.align;
    }
}

TEST(ImageList, BitmapsFilesAndSystemLists)
{
    testsupport::TempDir dir;
    TZ8ImgList list;
    ASSERT_EQ(list.Add(squareFile(dir, "sq.png")), 1);
    // GetBitmap at 20 × 20 keeps black at the centre. An index past the list gives a null image.
    const QImage bmp = list.GetBitmap(1, 20, 20);
    ASSERT_EQ(bmp.size(), QSize(20, 20));
    EXPECT_EQ(at(bmp, 10, 10), kBlack);
    EXPECT_TRUE(list.GetBitmap(2).isNull());

    const QString file = path(dir, "out.bmp");
    // ToFile writes a 16 × 16 BMP that reads back with the square. A missing index returns false
    // and writes nothing usable.
    EXPECT_TRUE(list.ToFile(1, file));
    const QImage back(file, "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(16, 16));
    EXPECT_EQ(at(back, 6, 6), kBlack);
    EXPECT_FALSE(list.ToFile(3, path(dir, "none.bmp")));

    // The system list made from index 1 holds two images and has ILC_MASK set. An index with no
    // image gives nullptr.
    const HImageList sys = list.ImgList(1);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->images.size(), 2);
    EXPECT_TRUE(sys->flags & ILC_MASK);
    EXPECT_EQ(list.ImgList(9), nullptr);

    // End releases the strip.
    list.End();
    EXPECT_TRUE(list.hBmpMem.isNull());
}

TEST(ImageList, ReadyStripsAndNameLists)
{
    testsupport::TempDir dir;
    QImage strip = makeBitmap(48, 16, kWhite);
    strip.save(path(dir, "strip.png"), "PNG");
    TZ8ImgList list;
    list.FromImage(path(dir, "strip.png"));
    // With no count, the cell width is the strip's height, 16. The count is 48 / 15 = 3.2,
    // truncated to 3. With a count of 4, each cell is 48 / 4 = 12 wide.
    EXPECT_EQ(list.GetCount(), 3); // 48 ÷ (16 − 1), whole part
    EXPECT_EQ(list.nWSize, 16);
    EXPECT_EQ(list.nHSize, 16);
    list.FromImage(path(dir, "strip.png"), 4);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.nWSize, 12);

    // The repeated "16_salir" is stored once, giving two cells and a 32 × 16 strip.
    list.FromAImages({ QStringLiteral("16_salir"), QStringLiteral("16_grid"), QStringLiteral("16_salir") });
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.hBmpMem.size(), QSize(32, 16));

    // A list built with true draws in grey. The red square (200,30,30) comes out as (200,200,200).
    TZ8ImgList grey(true);
    ASSERT_EQ(grey.Add(squareFile(dir, "red.png", rgb(200, 30, 30))), 1);
    QImage target = makeBitmap(16, 16, kBlack);
    {
        Dc dc(target);
        grey.Draw(dc, 1, 0, 0);
    }
    EXPECT_EQ(at(target, 6, 6), rgb(200, 200, 200));
}
