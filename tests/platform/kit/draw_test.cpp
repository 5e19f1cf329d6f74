// The drawing layer: colour byte order, rectangles, the fixed system colours,
// and the pixel rules of kit::Dc that the controls' geometry relies on.
#include "platform/kit/draw.h"
#include "platform/kit/drawdc.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kit;

namespace {

// Colours are held as 0x00BBGGRR, so red is the low byte and blue the high one.
constexpr Colour kRed = 0x0000FF; // red is the LOW byte
constexpr Colour kBlue = 0xFF0000;

QImage white(int w, int h) { return makeBitmap(w, h, kWhite); }

// at converts a pixel back to a Colour, so checks compare values in the same byte order as the
// constants.
Colour at(const QImage& img, int x, int y) { return fromPixel(img.pixel(x, y)); }

// Every pixel of a row or column, as '#' (colour c) and '.' (anything else).
std::string row(const QImage& img, int y, Colour c)
{
    std::string s;
    for (int x = 0; x < img.width(); ++x)
        s += at(img, x, y) == c ? '#' : '.';
    return s;
}

std::string column(const QImage& img, int x, Colour c)
{
    std::string s;
    for (int y = 0; y < img.height(); ++y)
        s += at(img, x, y) == c ? '#' : '.';
    return s;
}

} // namespace

TEST(DrawColour, RedIsTheLowByte)
{
    // Traced: rgb(0,160,230) puts blue 0xE6 high, green 0xA0 in the middle and red 0x00 low,
    // giving 0xE6A000.
    EXPECT_EQ(rgb(0, 160, 230), 0xE6A000u);
    EXPECT_EQ(rgb(125, 162, 206), 0xCEA27Du);
    EXPECT_EQ(redOf(0xCEA27D), 125);
    EXPECT_EQ(greenOf(0xCEA27D), 162);
    EXPECT_EQ(blueOf(0xCEA27D), 206);
    const QColor q = toQColor(rgb(1, 2, 3));
    EXPECT_EQ(q.red(), 1);
    EXPECT_EQ(q.blue(), 3);
    EXPECT_EQ(fromQColor(QColor(10, 20, 30)), rgb(10, 20, 30));
    // The QRgb pixel 0xFF0A141E is alpha FF, red 0A, green 14 and blue 1E. fromPixel reverses the
    // order of the colour bytes, and toPixel adds opaque alpha.
    EXPECT_EQ(fromPixel(0xFF0A141E), rgb(10, 20, 30));
    EXPECT_EQ(toPixel(rgb(10, 20, 30)), 0xFF0A141Eu);

    // A drawn colour lands in the image with red where red belongs.
    QImage img = white(2, 1);
    {
        Dc dc(img);
        // A Rect is written top, left, bottom, right, so {0,0,1,1} is the pixel at (0,0) and
        // {0,1,1,2} is the pixel at (1,0).
        dc.fill({ 0, 0, 1, 1 }, kRed);
        dc.fill({ 0, 1, 1, 2 }, kBlue);
    }
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(0, 0, 255));
}

TEST(DrawColour, LoweringChannelsStopsAtZero)
{
    struct Case {
        Colour c, amount, expected;
    };
    const Case cases[] = {
        { rgb(236, 239, 244), 0x1E1E1E, rgb(206, 209, 214) },
        { rgb(10, 200, 20), 0x1E1E1E, rgb(0, 170, 0) }, // plain subtraction would borrow
        { rgb(0, 0, 0), 0x1E1E1E, rgb(0, 0, 0) },
        { rgb(30, 30, 30), 0x1E1E1E, rgb(0, 0, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lowerChannels(c.c, c.amount), c.expected) << std::hex << c.c;
}

TEST(DrawRect, RightAndBottomAreOutside)
{
    const Rect r { 2, 3, 10, 20 }; // top, left, bottom, right
    // Traced: x is left 3, y is top 2, width is right minus left (17) and height is bottom minus
    // top (8).
    EXPECT_EQ(r.toQRect(), QRect(3, 2, 17, 8));
    EXPECT_TRUE(r.contains(2, 3)); // top-left corner
    EXPECT_FALSE(r.contains(10, 3)); // bottom edge
    EXPECT_FALSE(r.contains(2, 20)); // right edge
    EXPECT_TRUE(r.contains(9, 19));
    EXPECT_EQ(Rect::fromQRect(QRect(3, 2, 17, 8)), r);
}

TEST(DrawSystemColours, FixedTable)
{
    EXPECT_EQ(sysColour(BtnFace), rgb(236, 239, 244));
    EXPECT_EQ(sysColour(ActiveCaption), rgb(47, 109, 181));
    EXPECT_EQ(sysColour(CaptionText), kWhite);
    // Indexes outside the table, -1 and SysColourCount, give 0 instead of a colour.
    EXPECT_EQ(sysColour(-1), 0u);
    EXPECT_EQ(sysColour(SysColourCount), 0u);
}

TEST(DrawFonts, DerivedFromTheProgramFont)
{
    const QFont base = guiFont();
    // Each derived font keeps the base family and changes only the weight or the underline.
    EXPECT_EQ(boldFont(base).weight(), QFont::Bold);
    EXPECT_EQ(boldFont(base).family(), base.family());
    EXPECT_TRUE(underlineFont(base).underline());
    EXPECT_EQ(underlineFont(base).weight(), base.weight());
    EXPECT_EQ(captionFont().weight(), QFont::Bold);
}

TEST(DrawDc, LinesLeaveOutTheirEndPoint)
{
    QImage img = white(10, 10);
    {
        Dc dc(img);
        dc.setPen(kBlack);
        // (1,1) to (6,1) paints x from 1 to 5, which gives ".#####....".
        dc.line(1, 1, 6, 1); // horizontal
        // (8,2) to (8,6) paints rows 2 to 5.
        dc.line(8, 2, 8, 6); // vertical
        dc.line(0, 3, 4, 7); // diagonal
    }
    EXPECT_EQ(row(img, 1, kBlack), ".#####....");
    EXPECT_EQ(column(img, 8, kBlack), "..####....");
    // The diagonal paints (0,3) up to (3,6). Its end point (4,7) stays unpainted.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at(img, i, 3 + i), kBlack) << i;
    EXPECT_NE(at(img, 4, 7), kBlack);
}

TEST(DrawDc, PolylineDrawsInnerVerticesButNotTheLast)
{
    QImage img = white(10, 10);
    {
        Dc dc(img);
        dc.setPen(kBlack);
        // The inner vertex (5,1) is painted on row 1, so that row covers x 1 to 5. Column 5 covers
        // rows 1 to 4, and the last vertex (5,5) is left out.
        dc.polyline({ { 1, 1 }, { 5, 1 }, { 5, 5 } });
    }
    EXPECT_EQ(row(img, 1, kBlack), ".#####....");
    EXPECT_EQ(column(img, 5, kBlack), ".####.....");
}

TEST(DrawDc, RectangleOutlineAndNullPenFill)
{
    QImage img = white(8, 6);
    {
        Dc dc(img);
        dc.setPen(kBlack);
        dc.setBrush(kRed);
        // The outline covers x 1 to 6 and rows 1 to 4, with the right and bottom coordinates
        // outside it. The brush fills the inside, x 2 to 5, from row 2.
        dc.rectangle({ 1, 1, 5, 7 });
    }
    EXPECT_EQ(row(img, 1, kBlack), ".######.");
    EXPECT_EQ(row(img, 4, kBlack), ".######.");
    EXPECT_EQ(row(img, 2, kRed), "..####..");
    EXPECT_EQ(row(img, 5, kBlack), "........");

    // Without a pen the fill stops one pixel short at the right and bottom.
    QImage img2 = white(8, 6);
    {
        Dc dc(img2);
        dc.setPen(std::nullopt);
        dc.setBrush(kRed);
        // Without a pen the fill covers x 1 to 5 and rows 1 to 3, where the outlined rectangle
        // reached x 6 and row 4.
        dc.rectangle({ 1, 1, 5, 7 });
    }
    EXPECT_EQ(row(img2, 1, kRed), ".#####..");
    EXPECT_EQ(row(img2, 3, kRed), ".#####..");
    EXPECT_EQ(row(img2, 4, kRed), "........");
}

TEST(DrawDc, SmallRoundRectLeavesItsCorners)
{
    QImage img = white(8, 6);
    {
        Dc dc(img);
        dc.setPen(kBlack);
        dc.setBrush(std::nullopt);
        // With 2 by 2 corners the corner pixels stay white. The top and bottom rows span x 2 to 5,
        // while the sides sit at x 1 and 6.
        dc.roundRect({ 0, 1, 5, 7 }, 2, 2);
    }
    EXPECT_EQ(row(img, 0, kBlack), "..####..");
    EXPECT_EQ(row(img, 2, kBlack), ".#....#.");
    EXPECT_EQ(row(img, 4, kBlack), "..####..");
}

TEST(DrawDc, PolygonFillsInsideAndOutlinesEveryEdge)
{
    QImage img = white(12, 12);
    {
        Dc dc(img);
        dc.setPen(kBlack);
        dc.setBrush(kRed);
        // Every vertex is included here, and the closing edge from (1,10) back to (1,1) is drawn
        // too. So rows 1 and 10 run from x 1 to 10, and the fill covers x 2 to 9.
        dc.polygon({ { 1, 1 }, { 10, 1 }, { 10, 10 }, { 1, 10 } });
    }
    EXPECT_EQ(row(img, 1, kBlack), ".##########.");
    EXPECT_EQ(row(img, 10, kBlack), ".##########.");
    EXPECT_EQ(row(img, 5, kRed), "..########..");
}

TEST(DrawDc, EdgeOnEmptyRectangleDrawsItsBottomRow)
{
    // The side menu's inset line: the rectangle from row 7 to row 7 has its
    // bottom edge on row 6.
    QImage img = white(20, 15);
    {
        Dc dc(img);
        // The rectangle is top 7, left 5, bottom 7, right 15. The shadow spans x 5 to 14 on row 6,
        // and the rows next to it stay clear.
        dc.drawEdge({ 7, 5, 7, 15 }, edge::RaisedInner, bf::Bottom);
    }
    const Colour shadow = sysColour(BtnShadow);
    EXPECT_EQ(row(img, 6, shadow), ".....##########.....");
    for (int y : { 5, 7, 8 })
        EXPECT_EQ(row(img, y, shadow), std::string(20, '.')) << y;
}

TEST(DrawDc, RaisedEdgeColours)
{
    QImage img = white(6, 6);
    {
        Dc dc(img);
        // Around the 6 by 6 square the top and left edges take the highlight, while the right
        // column x=5 and the bottom row y=5 take the shadow.
        dc.drawEdge({ 0, 0, 6, 6 }, edge::RaisedInner, bf::Rect);
    }
    const Colour hi = sysColour(BtnHighlight);
    const Colour sh = sysColour(BtnShadow);
    EXPECT_EQ(at(img, 0, 2), hi);
    EXPECT_EQ(at(img, 2, 0), hi);
    EXPECT_EQ(at(img, 5, 2), sh);
    EXPECT_EQ(at(img, 2, 5), sh);
    EXPECT_EQ(at(img, 5, 0), sh); // the far corners belong to the shadow
    EXPECT_EQ(at(img, 0, 5), sh);
}

TEST(DrawDc, TextIsClippedToItsRectangleAndTakesPrefixes)
{
    QImage img = white(200, 30);
    {
        Dc dc(img);
        // The text is far wider than the 30 pixels from x 10 to 39. The loops check that nothing
        // lands outside those columns on any row.
        dc.drawText(QStringLiteral("MMMMMMMMMMMMMMMMMMMM"), Rect { 0, 10, 30, 40 }, dt::SingleLine | dt::VCenter);
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(at(img, x, y), kWhite) << x << "," << y;
        for (int x = 40; x < 200; ++x)
            ASSERT_EQ(at(img, x, y), kWhite) << x << "," << y;
    }
    QImage scratch = white(1, 1);
    Dc dc(scratch);
    Rect withPrefix { 0, 0, 0, 0 };
    Rect noPrefix { 0, 0, 0, 0 };
    // With CalcRect the rectangle's size is computed rather than drawn. Prefix handling drops the
    // '&' from the measurement, while NoPrefix measures "&Abc" and so comes out wider.
    dc.drawText(QStringLiteral("&Abc"), withPrefix, dt::SingleLine | dt::CalcRect);
    dc.drawText(QStringLiteral("&Abc"), noPrefix, dt::SingleLine | dt::CalcRect | dt::NoPrefix);
    EXPECT_EQ(withPrefix.width(), dc.textExtent(QStringLiteral("Abc")).width());
    EXPECT_GT(noPrefix.width(), withPrefix.width());
    EXPECT_EQ(withPrefix.height(), dc.textExtent(QStringLiteral("Abc")).height());
}

TEST(DrawDc, MaskedDrawingTakesTheTopLeftColour)
{
    // A 3 × 1 image: green (the key, top-left), red, green.
    QImage src = makeBitmap(3, 1, rgb(0, 255, 0));
    // The key colour is read from the top-left pixel. Pixels of that colour are not drawn, so the
    // target's white shows through.
    src.setPixel(1, 0, toPixel(kRed));
    QImage img = white(3, 1);
    {
        Dc dc(img);
        dc.drawMasked(0, 0, src);
    }
    EXPECT_EQ(at(img, 0, 0), kWhite);
    EXPECT_EQ(at(img, 1, 0), kRed);
    EXPECT_EQ(at(img, 2, 0), kWhite);
}

TEST(DrawDc, DisabledLookIsEmbossed)
{
    // Magenta background (key) with one dark and one light pixel.
    QImage src = makeBitmap(4, 4, kMagenta);
    src.setPixel(1, 1, toPixel(kBlack));
    src.setPixel(2, 2, toPixel(rgb(250, 250, 250)));
    QImage img = makeBitmap(5, 5, rgb(100, 100, 100));
    {
        Dc dc(img);
        // Each dark pixel becomes a shadow pixel plus a highlight copy one step down and to the
        // right. Light pixels and the key draw nothing, which is why the target is 5 by 5 to leave
        // room for the copy.
        dc.drawDisabled(0, 0, src);
    }
    EXPECT_EQ(at(img, 1, 1), sysColour(BtnShadow));
    EXPECT_EQ(at(img, 2, 2), sysColour(BtnHighlight)); // the dark pixel's light copy
    EXPECT_EQ(at(img, 0, 0), rgb(100, 100, 100)); // background stays
    EXPECT_EQ(at(img, 3, 3), rgb(100, 100, 100)); // the light pixel vanished
}

TEST(DrawDc, BlitsWithRasterOperations)
{
    QImage src = makeBitmap(2, 1, rgb(0x0F, 0xF0, 0x33));
    QImage img = makeBitmap(4, 1, rgb(0xFF, 0x0F, 0x11));
    {
        Dc dc(img);
        // Traced per channel: SrcCopy gives the source. SrcAnd gives FF&0F=0F, 0F&F0=00 and
        // 11&33=11. SrcPaint gives FF|0F=FF, 0F|F0=FF and 11|33=33. An unknown code returns false
        // and leaves the pixel unchanged.
        EXPECT_TRUE(dc.bitBlt(0, 0, 1, 1, src, 0, 0, rop::SrcCopy));
        EXPECT_TRUE(dc.bitBlt(1, 0, 1, 1, src, 0, 0, rop::SrcAnd));
        EXPECT_TRUE(dc.bitBlt(2, 0, 1, 1, src, 0, 0, rop::SrcPaint));
        EXPECT_FALSE(dc.bitBlt(3, 0, 1, 1, src, 0, 0, 0x12345678));
    }
    EXPECT_EQ(at(img, 0, 0), rgb(0x0F, 0xF0, 0x33));
    EXPECT_EQ(at(img, 1, 0), rgb(0x0F, 0x00, 0x11));
    EXPECT_EQ(at(img, 2, 0), rgb(0xFF, 0xFF, 0x33));
    EXPECT_EQ(at(img, 3, 0), rgb(0xFF, 0x0F, 0x11));
}

TEST(DrawDc, FloodFillStopsAtOtherColours)
{
    QImage img = white(6, 3);
    {
        Dc dc(img);
        // {0,3,3,4} paints column 3 black on all three rows, splitting the image in two.
        dc.fill({ 0, 3, 3, 4 }, kBlack); // a wall at column 3
        dc.setBrush(kRed);
        // floodFill paints, with the brush, the region of the given colour that joins the start
        // point. Starting on the black wall there is nothing of that colour, so it returns false.
        // On row 1 the fill stops at x 2, and x 4 to 5 stay white.
        EXPECT_TRUE(dc.floodFill(0, 0, kWhite));
        EXPECT_FALSE(dc.floodFill(3, 0, kWhite)); // not that colour there
    }
    EXPECT_EQ(row(img, 1, kRed), "###...");
}

TEST(DrawDc, StateIsKeptAndReturned)
{
    QImage img = white(1, 1);
    Dc dc(img);
    // Each setter returns the value it replaces, which shows the defaults: black text,
    // BlackOnWhite stretch and a black pen.
    EXPECT_EQ(dc.setTextColour(kRed), kBlack);
    EXPECT_EQ(dc.textColour(), kRed);
    EXPECT_EQ(dc.setStretchMode(stretch::ColorOnColor), stretch::BlackOnWhite);
    EXPECT_EQ(dc.setPen(std::nullopt), std::optional<Colour>(kBlack));
    // opaqueFill paints the pixel and also sets the background colour.
    dc.opaqueFill({ 0, 0, 1, 1 }, kBlue);
    EXPECT_EQ(dc.bkColour(), kBlue);
    EXPECT_EQ(dc.pixel(0, 0), kBlue);
    // Reading outside the 1 by 1 image gives kInvalidColour.
    EXPECT_EQ(dc.pixel(5, 5), kInvalidColour);
}
