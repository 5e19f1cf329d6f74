// The memory bitmap: pictures from files and resources, the mask that makes
// pure white transparent (and only pure white), alignment in a rectangle,
// canvases, and the copy of an area.
#include "platform/kit/drawdc.h"
#include "ui/tz8bitmap.h"

#include "qt_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ui;
using kit::Colour;

namespace {

Colour at(const QImage& img, int x, int y) { return kit::fromPixel(img.pixel(x, y)); }

// A 4 x 2 picture: pure white, near white, red, blue on top; white below.
QString writePicture(const QTemporaryDir& dir)
{
    // A 4 × 2 picture in RGB32, so no alpha channel. Pixel (1,0) is only one blue step off pure
    // white, which tests that the mask matches white exactly and nothing near it.
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(1, 0, qRgb(255, 255, 254));
    img.setPixel(2, 0, qRgb(255, 0, 0));
    img.setPixel(3, 0, qRgb(0, 0, 255));
    const QString file = dir.filePath(QStringLiteral("pic.bmp"));
    // EXPECT rather than ASSERT, because the helper returns a value. A failed save is reported and
    // the path is still returned, so the later checks fail on their own.
    EXPECT_TRUE(img.save(file));
    return file;
}

TEST(Z8Bitmap, MaskedPictureLetsOnlyPureWhiteThrough)
{
    QTemporaryDir dir;
    auto pic = TZ8Bitmap::New(writePicture(dir));
    ASSERT_FALSE(pic->hBmp.isNull());
    EXPECT_EQ(pic->nWidth, 4);
    EXPECT_EQ(pic->nHeight, 2);
    // nMedW is half the width: 4 / 2 = 2.0.
    EXPECT_DOUBLE_EQ(pic->nMedW, 2.0);
    // hBmp2 is the masked copy. Pure white becomes black there, while red is kept as it is.
    EXPECT_EQ(at(pic->hBmp2, 0, 0), kit::kBlack); // white turned black in the mask
    EXPECT_EQ(at(pic->hBmp2, 2, 0), kit::rgb(255, 0, 0));

    // Paint and FastPaint are checked the same way, each on a fresh green canvas at offset (1,1).
    // Picture pixel (x,y) lands at (x+1,y+1), so the red at (2,0) is expected at (3,1).
    for (int way = 0; way < 2; ++way) {
        QImage dest = kit::makeBitmap(6, 4, kit::rgb(0, 128, 0));
        kit::Dc dc(dest);
        if (way == 0)
            pic->Paint(dc, 1, 1);
        else
            pic->FastPaint(dc, 1, 1);
        EXPECT_EQ(at(dest, 1, 1), kit::rgb(0, 128, 0)) << way; // pure white: the green shows
        EXPECT_EQ(at(dest, 2, 1), kit::rgb(255, 255, 254)) << way; // one step off white: drawn
        EXPECT_EQ(at(dest, 3, 1), kit::rgb(255, 0, 0)) << way;
        EXPECT_EQ(at(dest, 4, 1), kit::rgb(0, 0, 255)) << way;
        EXPECT_EQ(at(dest, 1, 2), kit::rgb(0, 128, 0)) << way;
        // Pixel (0,0) lies outside the drawn picture and keeps the canvas green.
        EXPECT_EQ(at(dest, 0, 0), kit::rgb(0, 128, 0)) << way;
    }

    // Without a mask the picture is copied as it is.
    auto plain = TZ8Bitmap::New(pic->cBitmap, nullptr, false);
    EXPECT_TRUE(plain->hBmp2.isNull());
    QImage dest = kit::makeBitmap(6, 4, kit::rgb(0, 128, 0));
    kit::Dc dc(dest);
    plain->Paint(dc, 0, 0);
    // With no mask, the white corner is drawn white instead of letting the green show.
    EXPECT_EQ(at(dest, 0, 0), kit::kWhite);
}

TEST(Z8Bitmap, FilesByTheirDotResourcesWithoutAndMissingPicturesAreEmpty)
{
    QTemporaryDir dir;
    const QString file = writePicture(dir);
    // A file path is kept in cBitmap. A plain name such as "lupa" is loaded as a resource and
    // leaves cBitmap empty, but it still gets a width.
    EXPECT_EQ(TZ8Bitmap::New(file)->cBitmap, file);
    auto res = TZ8Bitmap::New(QStringLiteral("lupa"));
    EXPECT_TRUE(res->cBitmap.isEmpty());
    EXPECT_GT(res->nWidth, 0);
    // A missing file leaves hBmp null and the width 0. Paint then leaves the black canvas as it
    // was.
    auto missing = TZ8Bitmap::New(dir.filePath(QStringLiteral("none.bmp")));
    EXPECT_TRUE(missing->hBmp.isNull());
    EXPECT_EQ(missing->nWidth, 0);
    QImage dest = kit::makeBitmap(4, 4, kit::kBlack);
    kit::Dc dc(dest);
    missing->Paint(dc, 0, 0); // draws nothing
    EXPECT_EQ(at(dest, 0, 0), kit::kBlack);
}

TEST(Z8Bitmap, AlignmentInARectangle)
{
    auto b = TZ8Bitmap::MakeMem(16, 16);
    const kit::Rect r { 0, 0, 20, 30 };
    struct Case {
        const char* align;
        QPoint at;
    };
    // Horizontal placements come out as 3, 7 and 11 for left, centre and right. Vertical ones come
    // out as 3, 2 and 1 for top, middle and bottom. An unknown name and lowercase "center" both
    // give the CENTER result.
    const Case cases[] = {
        { "BOTTOM_RIGHT", { 11, 1 } },
        { "TOP_LEFT", { 3, 3 } },
        { "TOP_CENTER", { 7, 3 } },
        { "TOP_RIGHT", { 11, 3 } },
        { "LEFT", { 3, 2 } },
        { "CENTER", { 7, 2 } },
        { "RIGHT", { 11, 2 } },
        { "BOTTOM_LEFT", { 3, 1 } },
        { "BOTTOM_CENTER", { 7, 1 } },
        { "somewhere", { 7, 2 } },
        { "center", { 7, 2 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(b->alignedAt(r, QString::fromLatin1(c.align)), c.at) << c.align;
}

TEST(Z8Bitmap, CanvasesAndSavedAreas)
{
    // MakeMem with only a size gives a white canvas, marked lMem, with no mask. The masked form
    // filled with rgb(1,2,3) expects black in its mask at (0,0).
    auto white = TZ8Bitmap::MakeMem(5, 3);
    EXPECT_TRUE(white->lMem);
    EXPECT_EQ(at(white->hBmp, 4, 2), kit::kWhite);
    EXPECT_TRUE(white->hBmp2.isNull());
    auto masked = TZ8Bitmap::MakeMem(5, 3, kit::rgb(1, 2, 3), nullptr, true);
    EXPECT_EQ(at(masked->hBmp, 0, 0), kit::rgb(1, 2, 3));
    EXPECT_EQ(at(masked->hBmp2, 0, 0), kit::kBlack);

    // BeginPaint hands out a Dc that draws into hBmp. The pixel is read only after EndPaint.
    kit::Dc& dc = white->BeginPaint();
    dc.fill(kit::Rect { 0, 0, 1, 1 }, kit::rgb(9, 9, 9));
    white->EndPaint();
    EXPECT_EQ(at(white->hBmp, 0, 0), kit::rgb(9, 9, 9));

    QImage screen = kit::makeBitmap(10, 10, kit::rgb(50, 60, 70));
    // SaveScreen copies an area of the screen image into the bitmap. Pixel (2,1) takes the screen
    // colour, while (0,0) keeps the 9,9,9 painted earlier, so the copy does not cover the whole
    // bitmap.
    white->SaveScreen(screen, 1, 2);
    EXPECT_EQ(at(white->hBmp, 2, 1), kit::rgb(50, 60, 70));
    EXPECT_EQ(at(white->hBmp, 0, 0), kit::rgb(9, 9, 9)); // outside the copied area
    EXPECT_EQ(PBMPWIDTH(white->hBmp), 5);
    // PBMPHEIGHT of a null image gives 0.
    EXPECT_EQ(PBMPHEIGHT(QImage()), 0);
}

} // namespace
