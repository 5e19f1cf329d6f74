// Message-box symbols and the program's own icon.
#include "artwork.h"

#include <QPainterPath>

using namespace artwork;

namespace {

void disc(QPainter& p, int w, int h, const QColor& fill)
{
    // The rect is 5 px smaller than the canvas rather than 4, so the shadow drawn under it can sit
    // 1.2 px right and 1.6 px lower and still stay inside: at w = 36 the disc spans 2 to 33 and
    // the shadow's right edge reaches 34.2.
    QRectF r(2, 2, w - 5, h - 5);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawEllipse(r.translated(1.2, 1.6));
    // The vertical gradient runs from the disc's own top to its bottom, 35 % lighter above and 15
    // % darker below, and the rim pen is darker again at 140 so the edge still reads against the
    // lower fill.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(135));
    g.setColorAt(1, fill.darker(115));
    p.setBrush(g);
    p.setPen(QPen(fill.darker(140), 1.2));
    p.drawEllipse(r);
}

void glyph(QPainter& p, int w, int h, const QString& text, double scale = 0.62)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(static_cast<int>(h * scale));
    p.setFont(f);
    p.setPen(Qt::white);
    // The text rect starts at y = 1, one pixel above the disc's top, so the character sits a pixel
    // higher than the disc's centre.
    p.drawText(QRectF(2, 1, w - 5, h - 5), Qt::AlignCenter, text);
}

Drawing info(QStringLiteral("bitmaps"), QStringLiteral("xpinfo"), 36, 36, [](QPainter& p, int w, int h) {
    disc(p, w, h, palette::blue);
    glyph(p, w, h, QStringLiteral("i"));
});

Drawing stop(QStringLiteral("bitmaps"), QStringLiteral("xpstop"), 36, 36, [](QPainter& p, int w, int h) {
    disc(p, w, h, palette::red);
    p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
    // m is how far the cross's ends stay in from the edges; at w = 36 it is 12.24, so one arm runs
    // from (12.24, 11.24) to (20.76, 19.76) and the other is its mirror, and with the −3 and −4
    // offsets both cross at (16.5, 15.5).
    const double m = w * 0.34;
    p.drawLine(QPointF(m, m - 1), QPointF(w - m - 3, h - m - 4));
    p.drawLine(QPointF(w - m - 3, m - 1), QPointF(m, h - m - 4));
});

// The warning symbol is a triangle rather than a disc, so it repeats disc()'s two passes itself:
// the shadow copy at the same (1.2, 1.6) offset first, then the lit, outlined shape.
Drawing alert(QStringLiteral("bitmaps"), QStringLiteral("xpalert"), 36, 36, [](QPainter& p, int w, int h) {
    QPainterPath tri;
    tri.moveTo(w / 2.0, 3);
    tri.lineTo(w - 3, h - 5);
    tri.lineTo(3, h - 5);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawPath(tri.translated(1.2, 1.6));
    // This gradient spans the whole canvas height, not the triangle's own box.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, palette::amber.lighter(120));
    g.setColorAt(1, palette::amber.darker(110));
    p.setBrush(g);
    p.setPen(QPen(palette::amber.darker(160), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tri);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // The mark is half the canvas height (18 px at 36) and drawn in ink rather than white, in a
    // text rect that starts a quarter of the way down, which puts it in the triangle's wider lower
    // part.
    f.setPixelSize(h / 2);
    p.setFont(f);
    p.setPen(palette::ink);
    p.drawText(QRectF(0, h * 0.25, w, h * 0.62), Qt::AlignCenter, QStringLiteral("!"));
});

Drawing quest(QStringLiteral("bitmaps"), QStringLiteral("xpquest"), 36, 36, [](QPainter& p, int w, int h) {
    disc(p, w, h, palette::blue);
    glyph(p, w, h, QStringLiteral("?"), 0.58);
});

// The program icon: a bookshelf of three spines on a blue tile.
void appIcon(QPainter& p, int w, int h)
{
    // u is one unit on a 32-unit grid and every coordinate below is a multiple of it, so the icon
    // scales with the canvas: u = 1 at 32 px and u = 2 at 64 px.
    const double u = w / 32.0;
    QRectF tile(u, u, w - 2 * u, h - 2 * u);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, palette::blue.lighter(125));
    g.setColorAt(1, palette::blue.darker(120));
    p.setPen(QPen(palette::blue.darker(160), u * 0.8));
    p.setBrush(g);
    p.drawRoundedRect(tile, 5 * u, 5 * u);
    const QColor spines[] = { palette::paper, palette::amber, palette::red };
    const double widths[] = { 5, 6, 5 };
    // Spines are laid left to right from 7u, each followed by a one-unit gap: with widths 5, 6 and
    // 5 they cover 7–12u, 13–19u and 20–25u.
    double x = 7 * u;
    for (int i = 0; i < 3; ++i) {
        // The middle spine starts two units higher and is two units taller, so all three bottoms
        // line up at 24u.
        QRectF spine(x, (i == 1 ? 7 : 9) * u, widths[i] * u, (i == 1 ? 17 : 15) * u);
        p.setPen(QPen(palette::ink, u * 0.7));
        p.setBrush(spines[i]);
        p.drawRoundedRect(spine, u, u);
        p.drawLine(QPointF(spine.left() + u, spine.top() + 3 * u), QPointF(spine.right() - u, spine.top() + 3 * u));
        x += (widths[i] + 1) * u;
    }
    p.setPen(QPen(palette::paper, 1.5 * u, Qt::SolidLine, Qt::RoundCap));
    // The shelf line at 25.5u spans 5u to 27u, wider than the row of spines above it.
    p.drawLine(QPointF(5 * u, 25.5 * u), QPointF(27 * u, 25.5 * u));
}

// The same painter is passed twice with different names and sizes; because it works in units of u,
// the 64-px and 32-px results are the same picture.
Drawing app16(QStringLiteral("icons"), QStringLiteral("app"), 64, 64, appIcon);
Drawing appBitmap(QStringLiteral("bitmaps"), QStringLiteral("app"), 32, 32, appIcon);

} // namespace

namespace {

// The message bar's web item: a small globe.
Drawing webItem(QStringLiteral("bitmaps"), QStringLiteral("msg_tarnel"), 16, 16, [](QPainter& p, int w, int h) {
    const QRectF r(1.5, 1.5, w - 3, h - 3);
    // The radial gradient's centre sits 2 px up and left of the globe's centre, with radius 0.7w
    // (11.2 px at 16), so the light side is upper left.
    QRadialGradient g(r.center() - QPointF(2, 2), w * 0.7);
    g.setColorAt(0, palette::blueLight);
    g.setColorAt(1, palette::blue);
    p.setPen(QPen(palette::blue.darker(150), 1.0));
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 170), 0.9));
    // The meridian ellipse has the globe's full height and is r.width()/2.25 wide, about 5.8 of
    // the 13 px at w = 16; the equator and central meridian stop short of the rim.
    p.drawEllipse(QRectF(r.center().x() - r.width() / 4.5, r.top(), r.width() / 2.25, r.height()));
    p.drawLine(QPointF(r.left() + 1, r.center().y()), QPointF(r.right() - 1, r.center().y()));
    p.drawLine(QPointF(r.center().x(), r.top() + 0.5), QPointF(r.center().x(), r.bottom() - 0.5));
});

} // namespace

namespace {

// The tip of the day: a light bulb.
Drawing tip(QStringLiteral("bitmaps"), QStringLiteral("tip"), 32, 32, [](QPainter& p, int w, int h) {
    const double u = w / 32.0;
    QRadialGradient glow(QPointF(16 * u, 12 * u), 12 * u);
    glow.setColorAt(0, QColor(255, 250, 210));
    glow.setColorAt(1, palette::amber);
    p.setPen(QPen(palette::amber.darker(160), 1.2 * u));
    p.setBrush(glow);
    QPainterPath bulb;
    bulb.addEllipse(QPointF(16 * u, 12 * u), 9 * u, 9 * u);
    QPainterPath neck;
    neck.addRect(QRectF(12 * u, 17 * u, 8 * u, 5 * u));
    // united() merges the bulb circle and the neck rect into one outline, so the stroke does not
    // cross where they overlap.
    p.drawPath(bulb.united(neck));
    p.setBrush(QColor(0x9A, 0xA3, 0xAD));
    p.setPen(QPen(palette::ink, 1.0 * u));
    // Three bands of the base, each 2.6u tall, stacked from 22u down to 29.8u.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(11.5 * u, (22 + 2.6 * i) * u, 9 * u, 2.6 * u), 1.2 * u, 1.2 * u);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
    // Qt takes arc angles in sixteenths of a degree: this highlight starts at 100° and sweeps 80°
    // counter-clockwise.
    p.drawArc(QRectF(10 * u, 6 * u, 8 * u, 8 * u), 100 * 16, 80 * 16);
    // Every size here is scaled from the width alone.
    Q_UNUSED(h);
});

} // namespace
