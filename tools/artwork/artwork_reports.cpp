// The print preview's toolbar (36 x 36) and its magnifier cursor: page
// navigation arrows, zoom in and out, one and two pages, printer, PDF and
// exit, all in the shared palette.
#include "artwork.h"

#include <QPainterPath>

using namespace artwork;

namespace {

// Fills the path with the translucent palette shadow, shifted 1.2 right and 1.6 down, with no pen.
// Every shape here draws it before the shape itself, so the shape covers it except along its lower
// right edges. It leaves the brush set to the shadow and the pen off, so each caller sets its own
// pen and brush afterwards.
void softShadow(QPainter& p, const QPainterPath& path)
{
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawPath(path.translated(1.2, 1.6));
}

// A sheet of paper with a folded corner and a few ruled text lines.
void sheet(QPainter& p, const QRectF& r, bool lines = true)
{
    // The fold is 28% of the width, so a 14-wide sheet folds 3.92 units. The outline cuts the top
    // right corner diagonally from (right − fold, top) to (right, top + fold).
    const double fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    // The shadow goes down first so the paper drawn next covers all of it but the offset fringe.
    softShadow(p, path);
    p.setBrush(palette::paper);
    p.setPen(QPen(palette::ink, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    // The turned-down corner is an open path of two edges. The fill closes it into a triangle
    // along the diagonal, but the stroke draws only the two fold edges.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(palette::blueLight);
    p.drawPath(corner);
    if (!lines)
        return;
    // A sheet drawn with lines false, as the printer's incoming sheet, stops before this point and
    // has no ruled rows.
    p.setPen(QPen(palette::blue, 1.2, Qt::SolidLine, Qt::RoundCap));
    const double x0 = r.left() + r.width() * 0.18;
    const double x1 = r.right() - r.width() * 0.18;
    // Rows start 3 below the fold and repeat every 3.5 while they stay 3 above the bottom. For the
    // one-page sheet (9, 4, 18, 26) the fold is 5.04, so rows fall at 12.04, 15.54, 19.04, 22.54
    // and 26.04, and 29.54 fails the limit of 27. A row whose y truncates to a multiple of 7 stops
    // 20% of the width short.
    for (double y = r.top() + fold + 3; y < r.bottom() - 3; y += 3.5)
        p.drawLine(QPointF(x0, y), QPointF(x1 - ((int(y) % 7 == 0) ? r.width() * 0.2 : 0), y));
}

// A solid triangle pointing left (dir -1) or right (dir 1), centred at x.
void triangle(QPainter& p, double x, double cy, double size, int dir)
{
    // The tip lies at x + dir·size/2 and the flat base at x − dir·size/2, so x is the midpoint
    // between them. With size 16 the tip is 8 units from x and the base spans cy ± 9.92.
    QPainterPath t;
    t.moveTo(x + dir * size / 2, cy);
    t.lineTo(x - dir * size / 2, cy - size * 0.62);
    t.lineTo(x - dir * size / 2, cy + size * 0.62);
    t.closeSubpath();
    softShadow(p, t);
    // The ramp runs from cy − size to cy + size, which is wider than the triangle's ±0.62·size, so
    // the triangle shows only the middle of the ramp.
    QLinearGradient g(0, cy - size, 0, cy + size);
    g.setColorAt(0, palette::blue.lighter(140));
    g.setColorAt(1, palette::blue.darker(110));
    p.setBrush(g);
    p.setPen(QPen(palette::blue.darker(160), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(t);
}

// The bar is 4 wide, centred on x, and 1.24·size tall, the same height as a triangle's base, so in
// rep_top and rep_bottom the two pieces line up.
void bar(QPainter& p, double x, double cy, double size)
{
    QRectF r(x - 2, cy - size * 0.62, 4, size * 1.24);
    QPainterPath path;
    path.addRect(r);
    softShadow(p, path);
    p.setBrush(palette::blue.darker(110));
    p.setPen(QPen(palette::blue.darker(160), 1.0));
    p.drawRect(r);
}

// A magnifier: round lens over (cx, cy) with a handle to the lower right;
// `mark` is '+', '-' or none.
void magnifier(QPainter& p, double cx, double cy, double radius, QChar mark)
{
    // The handle goes down first so the lens drawn after it hides the handle's inner end. The
    // handle runs diagonally from 0.72·radius to 1.75·radius; for radius 8.5 at (14, 14) that is
    // (20.12, 20.12) to (28.875, 28.875).
    p.setPen(QPen(palette::ink, radius * 0.42, Qt::SolidLine, Qt::RoundCap));
    const double h = radius * 0.72;
    p.drawLine(QPointF(cx + h, cy + h), QPointF(cx + radius * 1.75, cy + radius * 1.75));
    QPainterPath lens;
    lens.addEllipse(QPointF(cx, cy), radius, radius);
    softShadow(p, lens);
    QRadialGradient g(QPointF(cx - radius * 0.3, cy - radius * 0.3), radius * 1.3);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, palette::blueLight);
    p.setBrush(g);
    p.setPen(QPen(palette::ink, radius * 0.22));
    p.drawEllipse(QPointF(cx, cy), radius, radius);
    if (mark.isNull())
        return;
    p.setPen(QPen(palette::blue.darker(130), radius * 0.26, Qt::SolidLine, Qt::RoundCap));
    const double m = radius * 0.5;
    // Any mark that is not null gets the horizontal stroke, and only '+' adds the vertical one, so
    // any other character reads as a minus.
    p.drawLine(QPointF(cx - m, cy), QPointF(cx + m, cy));
    if (mark == u'+')
        p.drawLine(QPointF(cx, cy - m), QPointF(cx, cy + m));
}

// Each Drawing registers its lambda when it is constructed at static initialisation. Here the bar
// is drawn first, spanning 8.8 to 12.8, then the left-pointing triangle centred at 20.16, whose
// tip at 12.16 lies inside the bar's right edge.
Drawing top(QStringLiteral("bitmaps"), QStringLiteral("rep_top"), 36, 36, [](QPainter& p, int w, int h) {
    bar(p, w * 0.3, h / 2.0, 16);
    triangle(p, w * 0.56, h / 2.0, 16, -1);
});

// Centred at 17.28, the triangle reaches from its tip at 9.28 to its base at 25.28.
Drawing previous(QStringLiteral("bitmaps"), QStringLiteral("rep_previous"), 36, 36,
    [](QPainter& p, int w, int h) { triangle(p, w * 0.48, h / 2.0, 16, -1); });

Drawing next(QStringLiteral("bitmaps"), QStringLiteral("rep_next"), 36, 36,
    [](QPainter& p, int w, int h) { triangle(p, w * 0.52, h / 2.0, 16, 1); });

// Mirrors rep_top: the triangle centred at 15.84 has its tip at 23.84, which lies inside the bar
// that spans 23.2 to 27.2.
Drawing bottom(QStringLiteral("bitmaps"), QStringLiteral("rep_bottom"), 36, 36, [](QPainter& p, int w, int h) {
    triangle(p, w * 0.44, h / 2.0, 16, 1);
    bar(p, w * 0.7, h / 2.0, 16);
});

// Zoom in and zoom out share the same lens and differ only in the mark.
Drawing zoomIn(QStringLiteral("bitmaps"), QStringLiteral("rep_zoom"), 36, 36,
    [](QPainter& p, int, int) { magnifier(p, 14, 14, 8.5, u'+'); });

Drawing zoomOut(QStringLiteral("bitmaps"), QStringLiteral("rep_unzoom"), 36, 36,
    [](QPainter& p, int, int) { magnifier(p, 14, 14, 8.5, u'-'); });

// The sheets span 3 to 17 and 18.5 to 32.5. The second is drawn later, so its outline lies over
// anything the first one spills past its edge.
Drawing twoPages(QStringLiteral("bitmaps"), QStringLiteral("rep_two_pages"), 36, 36, [](QPainter& p, int, int) {
    sheet(p, QRectF(3, 6, 14, 22));
    sheet(p, QRectF(18.5, 6, 14, 22));
});

Drawing onePage(QStringLiteral("bitmaps"), QStringLiteral("rep_one_page"), 36, 36,
    [](QPainter& p, int, int) { sheet(p, QRectF(9, 4, 18, 26)); });

// The unruled sheet runs from 3 to 15, and the body from 13 to 25 is drawn after it, so the body
// hides the sheet's lower edge.
Drawing printer(QStringLiteral("bitmaps"), QStringLiteral("rep_printer"), 36, 36, [](QPainter& p, int, int) {
    // The sheet going in at the back, the body, the tray and the page out.
    sheet(p, QRectF(10, 3, 16, 12), false);
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 13, 28, 12), 2.5, 2.5);
    softShadow(p, body);
    QLinearGradient g(0, 13, 0, 25);
    g.setColorAt(0, QColor(0xE4, 0xE8, 0xEE));
    g.setColorAt(1, QColor(0x9A, 0xA4, 0xB2));
    p.setBrush(g);
    p.setPen(QPen(palette::ink, 1.2));
    p.drawPath(body);
    p.setBrush(palette::green);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(27, 17), 1.4, 1.4);
    p.setBrush(palette::paper);
    p.setPen(QPen(palette::ink, 1.2));
    // The output page runs from 22 to 32 and is drawn after the body, so it covers the body's
    // lower edge.
    p.drawRect(QRectF(9, 22, 18, 10));
    p.setPen(QPen(palette::blue, 1.1));
    p.drawLine(QPointF(12, 26), QPointF(24, 26));
    p.drawLine(QPointF(12, 29), QPointF(21, 29));
});

Drawing pdf(QStringLiteral("bitmaps"), QStringLiteral("rep_pdf"), 36, 36, [](QPainter& p, int, int) {
    sheet(p, QRectF(7, 3, 22, 29));
    QPainterPath band;
    // The band reaches 4 units left of the sheet (3 against 7) and is drawn over it. The text uses
    // the same rectangle, centred.
    band.addRoundedRect(QRectF(3, 17, 24, 11), 2, 2);
    softShadow(p, band);
    p.setBrush(palette::red);
    p.setPen(QPen(palette::red.darker(140), 1.0));
    p.drawPath(band);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 17, 24, 11), Qt::AlignCenter, QStringLiteral("PDF"));
});

Drawing exitDoor(QStringLiteral("bitmaps"), QStringLiteral("rep_exit"), 36, 36, [](QPainter& p, int, int) {
    // A door frame, the door swung open, and an arrow leaving through it.
    p.setPen(QPen(palette::ink, 1.4));
    p.setBrush(QColor(0x55, 0x5F, 0x6B));
    p.drawRect(QRectF(6, 4, 16, 28));
    // The open door runs from the frame's left edge out to x 16, and its lower edge reaches 35,
    // below the frame's bottom at 32.
    QPainterPath door;
    door.moveTo(6, 4);
    door.lineTo(16, 8);
    door.lineTo(16, 35);
    door.lineTo(6, 32);
    door.closeSubpath();
    softShadow(p, door);
    // The gradient runs horizontally across the door's width, from 6 to 16.
    QLinearGradient g(6, 0, 16, 0);
    g.setColorAt(0, palette::amber.darker(115));
    g.setColorAt(1, palette::amber.lighter(115));
    p.setBrush(g);
    p.setPen(QPen(palette::amber.darker(170), 1.2));
    p.drawPath(door);
    p.setBrush(palette::ink);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(14, 20), 1.2, 1.2);
    // The arrow is a shaft and two head strokes meeting at about (31.5, 18), drawn last so it sits
    // over the frame and the door.
    p.setPen(QPen(palette::red, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(20, 18), QPointF(31, 18));
    p.drawLine(QPointF(27, 13.5), QPointF(31.5, 18));
    p.drawLine(QPointF(27, 22.5), QPointF(31.5, 18));
});

// A 32×32 magnifier with radius 8 at (12, 12); its handle ends at (26, 26).
Drawing lupa(QStringLiteral("bitmaps"), QStringLiteral("lupa"), 32, 32,
    [](QPainter& p, int, int) { magnifier(p, 12, 12, 8, u'+'); });

} // namespace
