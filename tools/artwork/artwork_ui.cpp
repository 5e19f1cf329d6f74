// The side menus' item icons ("16_..." and SH_EJEMPLARES, 16 × 16) and the
// counter bar's title bitmap (BB_TABLAS, 36 × 36).
//
// Small icons are drawn on whole pixels: one-pixel ink outlines sit on pixel
// centres (x.5), fills are lit from above with the shared palette, and each
// icon keeps one pixel of air at the edges, so a column of them in a menu
// reads as one set with the ribbon's larger pictures.
#include "artwork.h"

#include <QPainterPath>

using namespace artwork;

namespace {

// ---------------------------------------------------------------- helpers

QLinearGradient lit(const QRectF& r, const QColor& c, int top = 130, int bottom = 110)
{
    // Builds a vertical gradient over r, c lightened by top percent at r's top edge and darkened
    // by bottom percent at its bottom edge; callers pass the box of the shape being filled, often
    // a path's boundingRect(), so each shape is lit across its own height rather than the whole
    // icon's.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(top));
    g.setColorAt(1, c.darker(bottom));
    return g;
}

// Round caps and joins keep short one-pixel strokes and sharp path corners from ending in square
// or mitred points.
QPen inkPen(const QColor& c = palette::ink, double w = 1.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page with a folded top-right corner, outline on pixel centres.
void page(QPainter& p, double x, double y, double w, double h, const QColor& fill = palette::paper)
{
    // The outline walks five corners and keeps every coordinate at a half pixel: for page(p, 2, 1,
    // 11, 14) they are (2.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5) and (2.5, 14.5), the
    // diagonal cutting the 3-px fold off the top-right corner.
    const double fold = 3;
    QPainterPath path;
    path.moveTo(x + 0.5, y + 0.5);
    path.lineTo(x + w - fold - 0.5, y + 0.5);
    path.lineTo(x + w - 0.5, y + fold + 0.5);
    path.lineTo(x + w - 0.5, y + h - 0.5);
    path.lineTo(x + 0.5, y + h - 0.5);
    path.closeSubpath();
    p.setPen(inkPen());
    p.setBrush(fill);
    p.drawPath(path);
    // The flap is an open two-segment path: the fill closes it into a triangle 15 % darker than
    // the page, while the pen strokes only its two inner edges.
    QPainterPath corner;
    corner.moveTo(x + w - fold - 0.5, y + 0.5);
    corner.lineTo(x + w - fold - 0.5, y + fold + 0.5);
    corner.lineTo(x + w - 0.5, y + fold + 0.5);
    p.setBrush(fill.darker(115));
    p.drawPath(corner);
}

// Text lines on a page.
void lines(QPainter& p, double x, double y, double w, int count, double gap = 2)
{
    // Each line sits on a half-pixel y, gap px below the one before, and every odd line ends 2 px
    // short: lines(p, 4, 6, 6, 3) draws at y 6.5, 8.5 and 10.5, ending at x 10, 8 and 10.
    p.setPen(QPen(palette::ink.lighter(230), 1.0));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x, y + i * gap + 0.5), QPointF(x + w - (i % 2) * 2, y + i * gap + 0.5));
}

void roundBox(QPainter& p, const QRectF& r, const QColor& fill, double radius = 1.5)
{
    // The rim is the fill colour darkened to 190 %, and the fill is lit across the box itself.
    p.setPen(inkPen(fill.darker(190)));
    p.setBrush(lit(r, fill));
    p.drawRoundedRect(r, radius, radius);
}

// A small closed book seen from the front.
void smallBook(QPainter& p, double x, double y, double w, double h, const QColor& cover)
{
    // The box is inset half a pixel on every side so its one-pixel rim lands on pixel centres
    // inside x..x+w.
    const QRectF r(x + 0.5, y + 0.5, w - 1, h - 1);
    roundBox(p, r, cover, 1.0);
    p.setPen(QPen(cover.darker(160), 1.0));
    p.drawLine(QPointF(x + 2.5, y + 1), QPointF(x + 2.5, y + h - 1));
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.0));
    p.drawLine(QPointF(x + 4, y + 3.5), QPointF(x + w - 2, y + 3.5));
}

// A bold arrow pointing right (dx > 0) or left, centred on (cx, cy).
void arrow(QPainter& p, double cx, double cy, double len, const QColor& c, bool right)
{
    // s mirrors every x offset about cx when right is false. The outline runs shaft, head base,
    // tip, head base, shaft: a 3-px shaft, an 8-px head whose base is 3 px behind the tip, and a
    // tip half a pixel past len/2. For arrow(p, 11.5, 9.5, 8, …, false) the tail is at x 15.5, the
    // head base at 10.5 and the tip at 7.
    const double s = right ? 1 : -1;
    QPainterPath path;
    path.moveTo(cx - s * len / 2, cy - 1.5);
    path.lineTo(cx + s * (len / 2 - 3), cy - 1.5);
    path.lineTo(cx + s * (len / 2 - 3), cy - 4);
    path.lineTo(cx + s * len / 2 + s * 0.5, cy);
    path.lineTo(cx + s * (len / 2 - 3), cy + 4);
    path.lineTo(cx + s * (len / 2 - 3), cy + 1.5);
    path.lineTo(cx - s * len / 2, cy + 1.5);
    path.closeSubpath();
    p.setPen(inkPen(c.darker(170)));
    p.setBrush(lit(path.boundingRect(), c));
    p.drawPath(path);
}

void plusBadge(QPainter& p, double cx, double cy)
{
    // Two pen-less discs, the dark one of radius 4.2 under the lit one of radius 3.4, leave a
    // 0.8-px rim; the flat-capped plus arms end 2.2 px from the centre, inside the inner disc.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::green.darker(140));
    p.drawEllipse(QPointF(cx, cy), 4.2, 4.2);
    p.setBrush(lit(QRectF(cx - 4, cy - 4, 8, 8), palette::green, 140, 105));
    p.drawEllipse(QPointF(cx, cy), 3.4, 3.4);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(cx - 2.2, cy), QPointF(cx + 2.2, cy));
    p.drawLine(QPointF(cx, cy - 2.2), QPointF(cx, cy + 2.2));
}

// ---------------------------------------------------------------- icons

Drawing nuevo(QStringLiteral("bitmaps"), QStringLiteral("16_nuevo"), 16, 16, [](QPainter& p, int, int) {
    page(p, 2, 1, 11, 14);
    lines(p, 4, 6, 6, 3);
    // The badge is drawn last so it covers the page's lower-right corner; at (11.5, 11.5) it
    // reaches x 15.7, past the page's right edge.
    plusBadge(p, 11.5, 11.5);
});

Drawing modif(QStringLiteral("bitmaps"), QStringLiteral("16_modif"), 16, 16, [](QPainter& p, int, int) {
    page(p, 2, 1, 11, 14);
    lines(p, 4, 5, 6, 4);
    // A pencil across the page, tip to the lower left.
    p.save();
    p.translate(9.5, 9.5);
    // After rotate(-45) the local x axis points up and right on screen, so the tip at negative x
    // ends up lower left of (9.5, 9.5).
    p.rotate(-45);
    const QRectF body(-5.5, -1.8, 9, 3.6);
    p.setPen(inkPen(palette::amber.darker(200)));
    p.setBrush(lit(body, palette::amber));
    p.drawRect(body);
    p.setBrush(palette::red);
    // The red band overlays the body's last two units, 3.5 to 5.5 along the pencil.
    p.drawRect(QRectF(3.5, -1.8, 2, 3.6));
    QPainterPath tip;
    tip.moveTo(-5.5, -1.8);
    tip.lineTo(-8.5, 0);
    tip.lineTo(-5.5, 1.8);
    tip.closeSubpath();
    p.setBrush(QColor(0xF3, 0xDC, 0xB0));
    p.drawPath(tip);
    p.restore();
});

Drawing duplicar(QStringLiteral("bitmaps"), QStringLiteral("16_duplicar"), 16, 16, [](QPainter& p, int, int) {
    // The back page, 6 % darker, is drawn first so the front page at (5, 4) covers its lower-right
    // part.
    page(p, 1, 1, 9, 11, palette::paper.darker(106));
    page(p, 5, 4, 10, 11);
    lines(p, 7, 8, 5, 3);
});

Drawing borrar(QStringLiteral("bitmaps"), QStringLiteral("16_borrar"), 16, 16, [](QPainter& p, int, int) {
    // A bold red cross with a dark rim.
    QPainterPath cross;
    // a and b are the cross's outer extent and t the offset that sets its thickness: each arm's
    // two end points, such as (a, a + t) and (a + t, a), are t√2 ≈ 3 px apart, and the outline's
    // inner corners sit t from the centre (8, 8).
    const double a = 2.5, b = 13.5, t = 2.1;
    cross.moveTo(a, a + t);
    cross.lineTo(a + t, a);
    cross.lineTo(8, 8 - t);
    cross.lineTo(b - t, a);
    cross.lineTo(b, a + t);
    cross.lineTo(8 + t, 8);
    cross.lineTo(b, b - t);
    cross.lineTo(b - t, b);
    cross.lineTo(8, 8 + t);
    cross.lineTo(a + t, b);
    cross.lineTo(a, b - t);
    cross.lineTo(8 - t, 8);
    cross.closeSubpath();
    p.setPen(inkPen(palette::red.darker(170)));
    p.setBrush(lit(cross.boundingRect(), palette::red, 140, 105));
    p.drawPath(cross);
});

Drawing buscar(QStringLiteral("bitmaps"), QStringLiteral("16_buscar"), 16, 16, [](QPainter& p, int, int) {
    // Handle first, then the lens over it.
    p.setPen(QPen(palette::ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    // Two strokes along the same line, a 3.2-px ink one and a 1.8-px brown one starting a little
    // further out, leave the handle with an ink border.
    p.drawLine(QPointF(9.8, 9.8), QPointF(13.6, 13.6));
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x2B), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.3, 10.3), QPointF(13.4, 13.4));
    // The gradient centre (5, 5) lies up-left of the lens centre (6.5, 6.5).
    QRadialGradient glass(QPointF(5, 5), 6);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, palette::blueLight);
    p.setPen(QPen(palette::ink, 1.6));
    p.setBrush(glass);
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(3.6, 3.6, 5.8, 5.8), 100 * 16, 70 * 16);
});

Drawing imprimir(QStringLiteral("bitmaps"), QStringLiteral("16_imprimir"), 16, 16, [](QPainter& p, int, int) {
    // Paper in, body, paper out.
    p.setPen(inkPen());
    p.setBrush(palette::paper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    // Drawing order stacks the printer: the top sheet first, the body over its lower part, then
    // the output sheet over the body.
    roundBox(p, QRectF(1.5, 5.5, 13, 6), QColor(0x9A, 0xA4, 0xB0), 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::green);
    // A small green square on the body's right.
    p.drawRect(QRectF(11.5, 7, 1.5, 1.5));
    p.setPen(inkPen());
    p.setBrush(palette::paper);
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    p.setPen(QPen(palette::ink.lighter(230), 1.0));
    p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
    p.drawLine(QPointF(6, 13), QPointF(9, 13));
});

Drawing devolver(QStringLiteral("bitmaps"), QStringLiteral("16_devolver"), 16, 16, [](QPainter& p, int, int) {
    // Returned: a green arrow coming back to the book (the mirror of "lent").
    smallBook(p, 1, 2, 8, 12, palette::blue);
    // With right false the arrow points left; its tip at x 7 overlaps the book's right edge at 9.
    arrow(p, 11.5, 9.5, 8, palette::green, false);
});

// A framed landscape photograph: the picture of an item.
void photo(QPainter& p)
{
    // The frame is drawn twice, once filled with the sky before the sun and hill and once with no
    // brush at the end, so its outline stays on top of the hill's edges.
    const QRectF frame(1.5, 2.5, 13, 11);
    p.setPen(inkPen());
    QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
    sky.setColorAt(0, palette::blueLight.lighter(120));
    sky.setColorAt(1, palette::blueLight);
    p.setBrush(sky);
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::amber);
    p.drawEllipse(QPointF(11, 5.8), 1.6, 1.6);
    QPainterPath hill;
    hill.moveTo(2, 13);
    hill.lineTo(6, 7.5);
    hill.lineTo(9, 11);
    hill.lineTo(10.5, 9.5);
    hill.lineTo(14, 13);
    hill.closeSubpath();
    p.setBrush(palette::green);
    p.drawPath(hill);
    p.setPen(inkPen());
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
}

// imagen and withPicture both call photo(), so the two names give the same picture.
Drawing imagen(QStringLiteral("bitmaps"), QStringLiteral("16_imagen"), 16, 16, [](QPainter& p, int, int) { photo(p); });

// The grid's "Imagen" column: the photograph when the item has a picture,
// an empty dotted frame when it has none.
Drawing withPicture(
    QStringLiteral("bitmaps"), QStringLiteral("br_img1"), 16, 16, [](QPainter& p, int, int) { photo(p); });

Drawing withoutPicture(QStringLiteral("bitmaps"), QStringLiteral("br_img2"), 16, 16, [](QPainter& p, int, int) {
    // The dotted frame is one pixel smaller on every side than photo()'s frame (2.5–13.5 by
    // 3.5–12.5 against 1.5–14.5 by 2.5–13.5).
    p.setPen(QPen(QColor(0x9A, 0xA4, 0xB0), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
});

Drawing excel(QStringLiteral("bitmaps"), QStringLiteral("16_excel"), 16, 16, [](QPainter& p, int, int) {
    // A sheet with a green header row and a grid.
    const QRectF sheet(1.5, 1.5, 13, 13);
    // The outline is stroked first and again at the end, because the header fill and grid lines
    // would otherwise paint over its inner edge.
    p.setPen(inkPen(palette::green.darker(180)));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(lit(QRectF(2, 2, 12, 3), palette::green, 130, 100));
    p.drawRect(QRectF(2, 2, 12, 3));
    p.setPen(QPen(palette::green.lighter(150), 1.0));
    // Grid lines sit on half pixels, and the vertical ones begin at y 5, under the header.
    for (double y : { 7.5, 10.5 })
        p.drawLine(QPointF(2, y), QPointF(14, y));
    for (double x : { 5.5, 9.5 })
        p.drawLine(QPointF(x, 5), QPointF(x, 14));
    p.setPen(inkPen(palette::green.darker(180)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(sheet);
});

Drawing grid(QStringLiteral("bitmaps"), QStringLiteral("16_grid"), 16, 16, [](QPainter& p, int, int) {
    // A table: blue header, three columns, one column highlighted.
    const QRectF t(1.5, 2.5, 13, 11);
    p.setPen(inkPen());
    p.setBrush(Qt::white);
    p.drawRect(t);
    p.setPen(Qt::NoPen);
    p.setBrush(lit(QRectF(2, 3, 12, 3), palette::blue, 140, 100));
    p.drawRect(QRectF(2, 3, 12, 3));
    p.setBrush(QColor(0xFD, 0xEB, 0xBF));
    // The highlighted column fills 6 to 10, between the dividers at 5.5 and 10.5 that are drawn
    // after it.
    p.drawRect(QRectF(6, 6, 4, 7));
    p.setPen(QPen(palette::ink.lighter(210), 1.0));
    p.drawLine(QPointF(2, 8.5), QPointF(14, 8.5));
    p.drawLine(QPointF(2, 10.5), QPointF(14, 10.5));
    p.setPen(inkPen());
    p.drawLine(QPointF(5.5, 3), QPointF(5.5, 13));
    p.drawLine(QPointF(10.5, 3), QPointF(10.5, 13));
    p.setBrush(Qt::NoBrush);
    p.drawRect(t);
});

Drawing salir(QStringLiteral("bitmaps"), QStringLiteral("16_salir"), 16, 16, [](QPainter& p, int, int) {
    // An open door and an arrow leaving through it.
    const QColor wood(0xA8, 0x6A, 0x32);
    p.setPen(inkPen());
    p.setBrush(QColor(0x3A, 0x46, 0x55));
    p.drawRect(QRectF(1.5, 1.5, 8, 13));
    // The door leaf is hinged on the frame's left edge; its free edge runs from y 3 down to 15,
    // past the frame's bottom at 14.5.
    QPainterPath leaf;
    leaf.moveTo(1.5, 1.5);
    leaf.lineTo(6.5, 3.0);
    leaf.lineTo(6.5, 15.0);
    leaf.lineTo(1.5, 14.5);
    leaf.closeSubpath();
    p.setPen(inkPen(wood.darker(170)));
    p.setBrush(lit(leaf.boundingRect(), wood));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::amber);
    p.drawEllipse(QPointF(5.2, 8.8), 0.8, 0.8);
    // This arrow's tail starts at x 6.9, over the doorway, and its tip reaches 16.0, the canvas
    // edge.
    arrow(p, 11.2, 8, 8.6, palette::green, true);
});

Drawing presOn(QStringLiteral("bitmaps"), QStringLiteral("16_pres_on"), 16, 16, [](QPainter& p, int, int) {
    // Lent: the book with an arrow leaving it.
    smallBook(p, 1, 2, 8, 12, palette::blue);
    // The same layout as devolver with the arrow pointing right and red; its tip reaches x 16.
    arrow(p, 11.5, 9.5, 8, palette::red, true);
});

Drawing presOff(QStringLiteral("bitmaps"), QStringLiteral("16_pres_off"), 16, 16, [](QPainter& p, int, int) {
    // Not lent: the book alone, at home, faint.
    p.setOpacity(0.45);
    smallBook(p, 4, 2, 8, 12, QColor(0x9A, 0xA4, 0xB0));
});

Drawing libros(QStringLiteral("bitmaps"), QStringLiteral("16_libros"), 16, 16, [](QPainter& p, int, int) {
    // All three bottoms meet at y 15 while the tops differ; the middle book starts at x 5, one
    // pixel inside the first, and covers its right edge.
    smallBook(p, 1, 3, 5, 12, palette::red);
    smallBook(p, 5, 1, 5, 14, palette::blue);
    smallBook(p, 10, 4, 5, 11, palette::green);
});

Drawing discos(QStringLiteral("bitmaps"), QStringLiteral("16_discos"), 16, 16, [](QPainter& p, int, int) {
    // The conical gradient starts at 30° around the centre and ends on its start colour, so the
    // sweep has no seam.
    QConicalGradient shine(QPointF(8, 8), 30);
    shine.setColorAt(0.0, QColor(0xE8, 0xEC, 0xF2));
    shine.setColorAt(0.25, QColor(0xB8, 0xC8, 0xE0));
    shine.setColorAt(0.5, QColor(0xF5, 0xE6, 0xC8));
    shine.setColorAt(0.75, QColor(0xC2, 0xD2, 0xE8));
    shine.setColorAt(1.0, QColor(0xE8, 0xEC, 0xF2));
    p.setPen(inkPen(palette::ink.lighter(150)));
    p.setBrush(shine);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 2.0, 2.0);
});

Drawing videos(QStringLiteral("bitmaps"), QStringLiteral("16_videos"), 16, 16, [](QPainter& p, int, int) {
    // A strip of film with two frames.
    const QRectF strip(1.5, 2.5, 13, 11);
    p.setPen(inkPen());
    p.setBrush(QColor(0x33, 0x3B, 0x47));
    p.drawRect(strip);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Sprocket holes every 2.5 px while x < 14, at 3, 5.5, 8, 10.5 and 13: five along the top edge
    // and five along the bottom.
    for (double x = 3; x < 14; x += 2.5) {
        p.drawRect(QRectF(x, 3.5, 1.2, 1.2));
        p.drawRect(QRectF(x, 11.3, 1.2, 1.2));
    }
    // Each frame is lit across its own rect.
    p.setBrush(lit(QRectF(3, 5.5, 4.5, 5), palette::blueLight));
    p.drawRect(QRectF(3, 5.5, 4.5, 5));
    p.setBrush(lit(QRectF(8.5, 5.5, 4.5, 5), palette::amber));
    p.drawRect(QRectF(8.5, 5.5, 4.5, 5));
});

Drawing software(QStringLiteral("bitmaps"), QStringLiteral("16_software"), 16, 16, [](QPainter& p, int, int) {
    // A program window: title bar, body, a stand.
    p.setPen(inkPen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(lit(QRectF(2, 3, 12, 2.5), palette::blue, 140, 100));
    p.drawRect(QRectF(2, 3, 12, 2.5));
    p.setBrush(palette::blueLight.lighter(115));
    p.drawRect(QRectF(3, 6.5, 4, 4));
    p.setPen(QPen(palette::ink.lighter(220), 1.0));
    p.drawLine(QPointF(8, 7.5), QPointF(13, 7.5));
    p.drawLine(QPointF(8, 9.5), QPointF(12, 9.5));
    p.setPen(inkPen());
    p.setBrush(QColor(0x9A, 0xA4, 0xB0));
    // The stand sits below the window's bottom edge at 11.5.
    p.drawRect(QRectF(5.5, 12.5, 5, 2));
});

Drawing exportar(QStringLiteral("bitmaps"), QStringLiteral("16_export"), 16, 16, [](QPainter& p, int, int) {
    page(p, 1, 1, 9, 13);
    lines(p, 3, 5, 4, 4);
    // The arrow's tail at x 6.75 starts over the page and its tip reaches 15.75.
    arrow(p, 11, 10, 8.5, palette::green, true);
});

Drawing importar(QStringLiteral("bitmaps"), QStringLiteral("16_import"), 16, 16, [](QPainter& p, int, int) {
    // The page moves to 6–15, and the arrow at cx 5 runs from x 0.75 to a tip at 9.75, over the
    // page.
    page(p, 6, 1, 9, 13);
    lines(p, 8, 5, 4, 4);
    arrow(p, 5, 10, 8.5, palette::blue, true);
});

Drawing ejemplares(QStringLiteral("bitmaps"), QStringLiteral("sh_ejemplares"), 16, 16, [](QPainter& p, int, int) {
    // Copies of an item: three books lying in a pile.
    roundBox(p, QRectF(1.5, 10.5, 13, 4), palette::green, 1.0);
    roundBox(p, QRectF(2.5, 6.5, 11, 4), palette::red, 1.0);
    roundBox(p, QRectF(1.5, 2.5, 12, 4), palette::blue, 1.0);
    p.setPen(QPen(palette::paper, 1.0));
    // Short paper-coloured strokes at the right ends of the top and bottom books.
    p.drawLine(QPointF(12, 4.5), QPointF(13, 4.5));
    p.drawLine(QPointF(12, 12.5), QPointF(14, 12.5));
});

// The counter bar's title bitmap: the reference tables as a card index.
Drawing tablas(QStringLiteral("bitmaps"), QStringLiteral("bb_tablas"), 36, 36, [](QPainter& p, int, int) {
    // Each card draws its shadow offset by (0.8, 1.2), then its body, then a 10 × 5 tab that
    // starts 4 px above the card's top; the tab comes last, so it covers one pixel of the card's
    // top edge.
    auto card = [&p](const QRectF& r, const QColor& tab) {
        QPainterPath body;
        body.addRoundedRect(r, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::shadow);
        p.drawPath(body.translated(0.8, 1.2));
        p.setPen(inkPen(palette::ink.lighter(120)));
        p.setBrush(palette::paper);
        p.drawPath(body);
        const QRectF t(r.left() + 3, r.top() - 4, 10, 5);
        p.setPen(inkPen(tab.darker(170)));
        p.setBrush(lit(t, tab));
        p.drawRoundedRect(t, 1.5, 1.5);
    };
    card(QRectF(3.5, 8.5, 26, 19), palette::amber);
    // The front card is offset (3, 5) from the back one and drawn after it, so the back card shows
    // only along its top and left.
    card(QRectF(6.5, 13.5, 26, 19), palette::blue);
    p.setPen(QPen(palette::ink.lighter(200), 1.2, Qt::SolidLine, Qt::RoundCap));
    // The lines go on the front card at y 20.5, 24.5 and 28.5; the middle one ends 5 px sooner, at
    // x 24 instead of 29.
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(10, 20.5 + i * 4), QPointF(29 - (i % 2) * 5, 20.5 + i * 4));
});

} // namespace
