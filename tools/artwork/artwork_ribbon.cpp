// The ribbon's button bitmaps ("BB_..."), 32 × 32, and the column dialog's
// check mark. One glyph per family of buttons (persons, publishers, subjects,
// locations ...); the members of a family share the glyph and differ by a
// small badge in the lower right corner naming the collection they serve.
// Every picture is drawn on a 32-unit grid with the shared palette: a soft
// drop shadow, gradient fills lit from above, ink outlines.
#include "artwork.h"

#include <QPainterPath>
#include <cmath>
#include <functional>

using namespace artwork;

namespace {

// ---------------------------------------------------------------- helpers

QLinearGradient lit(const QRectF& r, const QColor& c)
{
    // The gradient runs top to bottom over the rectangle's height, from lighter(135) to
    // darker(112), giving the lit-from-above fill.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(1, c.darker(112));
    return g;
}

QPen ink(double width = 1.0) { return QPen(palette::ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws the shadow offset by (0.8, 1.2), then fills the path with a gradient spanning the path's
// own bounding box, so every shape gets the full ramp wherever it sits. The outline is
// fill.darker(170). The pen and brush stay set afterwards, so the helpers that keep drawing set
// their own.
void shadowed(QPainter& p, const QPainterPath& path, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawPath(path.translated(0.8, 1.2));
    p.setBrush(lit(path.boundingRect(), fill));
    p.setPen(QPen(fill.darker(170), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QPainterPath roundRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath ellipse(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

// ---------------------------------------------------------------- glyphs

void book(QPainter& p, const QRectF& r, const QColor& cover)
{
    // Draws the cover with corners of radius 1.5, then on top of it the page strip, the spine and
    // two translucent title lines at 30% of the height. The second line lies 2.6 lower and ends 2
    // units sooner. In libros' back book (9, 3, 17, 23) the title lines fall at y 9.9 and 12.5.
    shadowed(p, roundRect(r, 1.5), cover);
    // Pages along the right edge and the spine on the left.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::paper);
    p.drawRect(QRectF(r.right() - 2.6, r.top() + 1.5, 1.8, r.height() - 3));
    p.setPen(QPen(cover.darker(150), 1.0));
    p.drawLine(QPointF(r.left() + 2.5, r.top() + 0.8), QPointF(r.left() + 2.5, r.bottom() - 0.8));
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
    p.drawLine(QPointF(r.left() + 5, r.top() + r.height() * 0.3), QPointF(r.right() - 5, r.top() + r.height() * 0.3));
    p.drawLine(QPointF(r.left() + 5, r.top() + r.height() * 0.3 + 2.6),
        QPointF(r.right() - 7, r.top() + r.height() * 0.3 + 2.6));
}

// at is the neck point. The shoulders span ±9·scale and run from 0.5 to 12 below it, and the head
// is a circle of diameter 10·scale centred 5.5 above. At (13, 14) with scale 1 the body covers x 4
// to 22 and y 14.5 to 26, and the head covers y 3.5 to 13.5. The head is drawn second so it
// overlaps the shoulders.
void person(QPainter& p, const QPointF& at, double scale, const QColor& shirt)
{
    const double s = scale;
    QPainterPath body;
    body.moveTo(at.x() - 9 * s, at.y() + 12 * s);
    body.cubicTo(at.x() - 9 * s, at.y() + 2 * s, at.x() - 5 * s, at.y() + 0.5 * s, at.x(), at.y() + 0.5 * s);
    body.cubicTo(at.x() + 5 * s, at.y() + 0.5 * s, at.x() + 9 * s, at.y() + 2 * s, at.x() + 9 * s, at.y() + 12 * s);
    body.closeSubpath();
    shadowed(p, body, shirt);
    shadowed(p, ellipse(QRectF(at.x() - 5 * s, at.y() - 10.5 * s, 10 * s, 10 * s)), QColor(0xF0, 0xC8, 0x9A));
}

// Fixed 32-unit coordinates: the roof first, then the wall from (6, 12) to (26, 27) over the
// roof's base. Three windows 3 wide sit at x 8.5, 14.5 and 20.5, and a ground line runs at 27.2.
void building(QPainter& p, const QColor& c)
{
    QPainterPath roof;
    roof.moveTo(4, 12);
    roof.lineTo(16, 4);
    roof.lineTo(28, 12);
    roof.closeSubpath();
    shadowed(p, roof, c);
    shadowed(p, roundRect(QRectF(6, 12, 20, 15), 0.8), palette::paper.darker(104));
    p.setPen(Qt::NoPen);
    p.setBrush(c.darker(110));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(8.5 + i * 6, 15, 3, 9), 0.6, 0.6);
    p.setPen(ink(1.0));
    p.drawLine(QPointF(4.5, 27.2), QPointF(27.5, 27.2));
}

// The books are drawn bottom to top. Each lower book's top edge (19.5, 12) lies just below the top
// of the book above it (19, 11.5), so each later book overlaps the one before by 0.5.
void stack(QPainter& p)
{
    book(p, QRectF(4, 19, 24, 8), palette::green);
    book(p, QRectF(6, 11.5, 22, 8), palette::red);
    book(p, QRectF(5, 4, 22, 8), palette::blue);
}

// A label shape pointing right to (28, 17), with its string hole centred at (21, 17) and three
// white text strokes.
void tag(QPainter& p, const QColor& c)
{
    QPainterPath t;
    t.moveTo(4, 8);
    t.lineTo(17, 8);
    t.lineTo(28, 17);
    t.lineTo(17, 26);
    t.lineTo(4, 26);
    t.closeSubpath();
    shadowed(p, t, c);
    p.setPen(ink(1.0));
    p.setBrush(palette::paper);
    p.drawEllipse(QRectF(19, 15, 4, 4));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 13.5), QPointF(15, 13.5));
    p.drawLine(QPointF(7, 17.5), QPointF(13, 17.5));
    p.drawLine(QPointF(7, 21.5), QPointF(15, 21.5));
}

// Besides the offset shadow that shadowed adds, a flat ellipse under the tip at (16, 28) gives the
// pin a ground shadow.
void pin(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawEllipse(QRectF(9, 25, 14, 4));
    QPainterPath drop;
    drop.moveTo(16, 28);
    drop.cubicTo(11, 21, 6, 16, 6, 12);
    drop.cubicTo(6, 6, 10.5, 2.5, 16, 2.5);
    drop.cubicTo(21.5, 2.5, 26, 6, 26, 12);
    drop.cubicTo(26, 16, 21, 21, 16, 28);
    shadowed(p, drop, c);
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(palette::paper);
    p.drawEllipse(QRectF(12, 8, 8, 8));
}

void disc(QPainter& p, const QRectF& r)
{
    // The radial stops run from the centre to the rim; the hole is 18% of the width. Qt arc angles
    // are in sixteenths of a degree, counter-clockwise from three o'clock, so the highlight covers
    // 100° to 160° near the upper left, on a rectangle inset by 3.
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0.0, QColor(0xE8, 0xEE, 0xF6));
    g.setColorAt(0.55, QColor(0xC9, 0xD6, 0xE8));
    g.setColorAt(0.75, QColor(0xF2, 0xE2, 0xF0));
    g.setColorAt(1.0, QColor(0xB4, 0xC4, 0xDA));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawEllipse(r.translated(0.8, 1.2));
    p.setBrush(g);
    p.setPen(QPen(palette::ink.lighter(150), 1));
    p.drawEllipse(r);
    const double hole = r.width() * 0.18;
    p.setBrush(palette::paper);
    p.drawEllipse(QRectF(r.center().x() - hole / 2, r.center().y() - hole / 2, hole, hole));
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(r.adjusted(3, 3, -3, -3), 100 * 16, 60 * 16);
}

void note(QPainter& p, const QRectF& r, const QColor& c)
{
    // The note is laid out on a 24-unit grid scaled by the width alone, so a square rectangle is
    // expected. The badge's 9-wide area gives s = 0.375. The beam is drawn thicker (3·s) than the
    // stems (1.8·s).
    const double s = r.width() / 24.0;
    auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    QPainterPath n;
    n.addEllipse(QRectF(at(1, 16), QSizeF(7 * s, 5.5 * s)));
    n.addEllipse(QRectF(at(13, 13.5), QSizeF(7 * s, 5.5 * s)));
    shadowed(p, n, c);
    p.setPen(QPen(c.darker(170), 1.8 * s, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(7.6, 18.5), at(7.6, 3));
    p.drawLine(at(19.6, 16), at(19.6, 0.5));
    p.setPen(QPen(c.darker(170), 3 * s, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(7.6, 4), at(19.6, 1.5));
}

void film(QPainter& p, const QRectF& r)
{
    shadowed(p, roundRect(r, 1.5), palette::ink.lighter(130));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::paper);
    // The holes repeat every 4 units from left + 2 while x stays below right − 2. For film(3, 6,
    // 26, 20) that is x 5, 9, 13, 17, 21 and 25, six holes in each row.
    for (double x = r.left() + 2; x < r.right() - 2; x += 4) {
        p.drawRoundedRect(QRectF(x, r.top() + 1.2, 2.2, 2), 0.5, 0.5);
        p.drawRoundedRect(QRectF(x, r.bottom() - 3.2, 2.2, 2), 0.5, 0.5);
    }
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, palette::blueLight.lighter(115));
    sky.setColorAt(1, palette::blue);
    p.setBrush(sky);
    p.drawRect(QRectF(r.left() + 2, r.top() + 4.2, r.width() - 4, r.height() - 8.4));
}

void clapper(QPainter& p, const QRectF& r)
{
    // The box takes the lower 68% of the rectangle. The slate above it is a slanted quadrilateral
    // whose three stripes sit at the quarter points, each raised 0.7·i to follow the slant.
    shadowed(p, roundRect(QRectF(r.left(), r.top() + r.height() * 0.32, r.width(), r.height() * 0.68), 1.2),
        palette::ink.lighter(140));
    QPainterPath top;
    const double h = r.height() * 0.24;
    top.moveTo(r.left(), r.top() + h + 2);
    top.lineTo(r.left() + 1, r.top() + 2);
    top.lineTo(r.right(), r.top() - 1);
    top.lineTo(r.right() + 0.3, r.top() + h - 1);
    top.closeSubpath();
    shadowed(p, top, palette::ink.lighter(140));
    p.setPen(QPen(palette::paper, 1.6));
    for (int i = 1; i < 4; ++i) {
        const double x = r.left() + i * r.width() / 4;
        p.drawLine(QPointF(x - 1.2, r.top() + h + 1.2 - i * 0.7), QPointF(x + 1.2, r.top() + 1.2 - i * 0.7));
    }
    p.setPen(QPen(palette::paper, 1.2));
    p.drawLine(QPointF(r.left() + 3, r.top() + r.height() * 0.6), QPointF(r.right() - 3, r.top() + r.height() * 0.6));
}

void camera(QPainter& p, const QRectF& r)
{
    // The viewfinder bump goes first so the body, starting at 20% of the height, overlaps it. The
    // lens is a disc of diameter 0.48·width and the amber flash sits at the right.
    shadowed(p, roundRect(QRectF(r.left() + r.width() * 0.3, r.top(), r.width() * 0.35, r.height() * 0.3), 1.2),
        palette::ink.lighter(150));
    shadowed(p, roundRect(QRectF(r.left(), r.top() + r.height() * 0.2, r.width(), r.height() * 0.8), 2.5),
        palette::ink.lighter(150));
    disc(p, QRectF(r.center().x() - r.width() * 0.24, r.top() + r.height() * 0.33, r.width() * 0.48, r.width() * 0.48));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::amber);
    p.drawEllipse(QRectF(r.right() - 5, r.top() + r.height() * 0.3, 3, 3));
}

void screen(QPainter& p)
{
    // Fixed coordinates: the bezel, the blue screen inset by 2, a paper window with an amber title
    // band, and then the neck and foot.
    shadowed(p, roundRect(QRectF(3, 4, 26, 19), 2), palette::ink.lighter(150));
    QLinearGradient g(0, 6, 0, 21);
    g.setColorAt(0, palette::blueLight.lighter(120));
    g.setColorAt(1, palette::blue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(5, 6, 22, 15));
    p.setBrush(palette::paper);
    p.drawRect(QRectF(7, 8, 10, 7));
    p.setBrush(palette::amber);
    p.drawRect(QRectF(7, 8, 10, 2));
    shadowed(p, roundRect(QRectF(11, 23, 10, 3), 0.8), palette::ink.lighter(170));
    shadowed(p, roundRect(QRectF(7, 26, 18, 2.5), 1), palette::ink.lighter(170));
}

void globe(QPainter& p, const QRectF& r)
{
    // The meridian ring is inset 30% of the width on each side. The two arcs of 140° are drawn on
    // the upper and lower bands as curved parallels, and the land is one closed pair of cubic
    // curves on the left.
    shadowed(p, ellipse(r), palette::blue);
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(r.width() * 0.3, 0.5, -r.width() * 0.3, -0.5));
    p.drawLine(QPointF(r.center().x(), r.top() + 0.5), QPointF(r.center().x(), r.bottom() - 0.5));
    p.drawLine(QPointF(r.left() + 0.5, r.center().y()), QPointF(r.right() - 0.5, r.center().y()));
    p.drawArc(r.adjusted(2, r.height() * 0.18, -2, -r.height() * 0.55), 200 * 16, 140 * 16);
    p.drawArc(r.adjusted(2, r.height() * 0.55, -2, -r.height() * 0.18), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::green);
    QPainterPath land;
    land.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.3);
    land.cubicTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.2, r.left() + r.width() * 0.45,
        r.top() + r.height() * 0.55, r.left() + r.width() * 0.3, r.top() + r.height() * 0.7);
    land.cubicTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.55, r.left() + r.width() * 0.12,
        r.top() + r.height() * 0.4, r.left() + r.width() * 0.25, r.top() + r.height() * 0.3);
    p.drawPath(land);
}

void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& c, double width = 3.2)
{
    // The head is 2.2·width long, set back from to, and 1.6·width to each side of the line; the
    // side vector comes from the normal of the reversed line. For width 3.2 the head is 7.04 long
    // and 10.24 across. The shaft stops at the head's base and is drawn twice, a wider dark stroke
    // under a lighter one.
    const QLineF line(from, to);
    QLineF back = QLineF(to, from);
    back.setLength(width * 2.2);
    const QPointF base = back.p2();
    QLineF n = back.normalVector();
    n.setLength(width * 1.6);
    const QPointF side = n.p2() - n.p1();
    p.setPen(QPen(c.darker(140), width + 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, base);
    p.setPen(QPen(c.lighter(110), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, base);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(base + side);
    head.lineTo(base - side);
    head.closeSubpath();
    p.setPen(QPen(c.darker(140), 1));
    p.setBrush(c.lighter(110));
    p.drawPath(head);
    (void)line;
}

// Badge in the lower right corner: a white tile holding a small glyph.
void badge(QPainter& p, const std::function<void(QPainter&, const QRectF&)>& glyph)
{
    // The tile is fixed at (18.5, 18.5), 13 square. The glyph receives the inner 9×9 square at
    // (20.5, 20.5).
    const QRectF r(18.5, 18.5, 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawRoundedRect(r.translated(0.6, 0.9), 3, 3);
    p.setBrush(Qt::white);
    p.setPen(QPen(palette::ink.lighter(170), 0.8));
    p.drawRoundedRect(r, 3, 3);
    glyph(p, r.adjusted(2, 2, -2, -2));
}

void badgeBook(QPainter& p, const QRectF& r) { book(p, r.adjusted(0.5, 0, -0.5, 0), palette::red); }
void badgeNote(QPainter& p, const QRectF& r) { note(p, r, palette::blue); }
void badgeFilm(QPainter& p, const QRectF& r) { film(p, r.adjusted(0, 1, 0, -1)); }
void badgeSoft(QPainter& p, const QRectF& r)
{
    shadowed(p, roundRect(r.adjusted(0, 0.5, 0, -1.5), 1), palette::ink.lighter(150));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::blueLight);
    p.drawRect(r.adjusted(1.2, 1.7, -1.2, -2.7));
}
void badgeStar(QPainter& p, const QRectF& r)
{
    QPainterPath s;
    const QPointF c = r.center();
    // Ten points alternate between the outer radius 0.5·w and the inner radius 0.22·w in 36°
    // steps, starting straight up at −π/2. In the 9-wide badge those radii are 4.5 and 1.98.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rad = (i % 2 ? 0.22 : 0.5) * r.width();
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        i == 0 ? s.moveTo(pt) : s.lineTo(pt);
    }
    s.closeSubpath();
    shadowed(p, s, palette::amber);
}
void badgePen(QPainter& p, const QRectF& r)
{
    // The pen is drawn as a dark wide stroke, then a lighter narrow one along the same line, and
    // finally a short ink nib at the lower left end.
    p.setPen(QPen(palette::amber.darker(130), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 1.5, r.top() + 1.5));
    p.setPen(QPen(palette::amber.lighter(120), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + 2, r.bottom() - 2), QPointF(r.right() - 1.5, r.top() + 1.5));
    p.setPen(QPen(palette::ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + 0.8, r.bottom() - 0.8), QPointF(r.left() + 2, r.bottom() - 2));
}
void badgeMic(QPainter& p, const QRectF& r)
{
    shadowed(p, roundRect(QRectF(r.center().x() - 2.2, r.top(), 4.4, 6.5), 2.2), palette::ink.lighter(160));
    p.setPen(QPen(palette::ink, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(r.center().x() - 3.6, r.top() + 1.5, 7.2, 6.5), 180 * 16, 180 * 16);
    p.drawLine(QPointF(r.center().x(), r.top() + 8), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.center().x() - 2.5, r.bottom()), QPointF(r.center().x() + 2.5, r.bottom()));
}
void badgeBaton(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(palette::ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + 1, r.bottom() - 1), QPointF(r.right() - 1, r.top() + 1));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::amber);
    p.drawEllipse(QRectF(r.left(), r.bottom() - 3, 3.2, 3.2));
}
void badgeClapper(QPainter& p, const QRectF& r) { clapper(p, r.adjusted(0, 1, 0, 0)); }

using Glyph = std::function<void(QPainter&, int, int)>;

// Every ribbon drawing is laid out on a 32-unit grid. The wrapper scales the painter by w/32 and
// h/32 first, so a 32×32 render uses factor 1 and a 64×64 one factor 2.
Glyph scaled(const std::function<void(QPainter&)>& draw)
{
    return [draw](QPainter& p, int w, int h) {
        p.scale(w / 32.0, h / 32.0);
        draw(p);
    };
}

Drawing bb(const char* name, const std::function<void(QPainter&)>& draw)
{
    // Registration happens in this constructor call. The copy that initialises each global is
    // implicitly generated and does not register again, so each bb call adds exactly one entry.
    return Drawing(QStringLiteral("bitmaps"), QString::fromLatin1(name), 32, 32, scaled(draw));
}

// ---------------------------------------------------------------- books tab

Drawing libros = bb("bb_libros", [](QPainter& p) {
    // The back book is drawn first, so the red one in front covers its lower left.
    book(p, QRectF(9, 3, 17, 23), palette::blue);
    book(p, QRectF(4, 7, 17, 22), palette::red);
});
Drawing lautor = bb("bb_lautor", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::blue);
    badge(p, badgePen);
});
Drawing leditor = bb("bb_leditor", [](QPainter& p) {
    building(p, palette::red);
    badge(p, badgeBook);
});
Drawing lcolecc = bb("bb_lcolecc", [](QPainter& p) { stack(p); });
Drawing materias = bb("bb_materias", [](QPainter& p) { tag(p, palette::green); });
Drawing ubicaciones = bb("bb_ubicaciones", [](QPainter& p) { pin(p, palette::red); });
Drawing propiet = bb("bb_propiet", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::green);
    // The key is a 5-unit ring at the badge's top left, a shaft to the bottom right, and one
    // tooth.
    badge(p, [](QPainter& q, const QRectF& r) {
        // A key: the owner's mark.
        q.setPen(QPen(palette::amber.darker(150), 1.2));
        q.setBrush(palette::amber);
        q.drawEllipse(QRectF(r.left(), r.top(), 5, 5));
        q.setPen(QPen(palette::amber.darker(150), 1.6, Qt::SolidLine, Qt::RoundCap));
        q.drawLine(QPointF(r.left() + 4, r.top() + 4), QPointF(r.right(), r.bottom()));
        q.drawLine(QPointF(r.right() - 2.5, r.bottom() - 2.5), QPointF(r.right() - 0.5, r.bottom() - 4.5));
    });
});
Drawing agenda = bb("bb_agenda", [](QPainter& p) {
    shadowed(p, roundRect(QRectF(6, 3, 21, 26), 2), palette::amber);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::paper);
    p.drawRoundedRect(QRectF(9, 6, 16, 20), 1, 1);
    // A person at scale 0.55 on the page; the four strokes at x 4.5 to 8 are the binding rings
    // over the cover's left edge.
    person(p, QPointF(17, 14), 0.55, palette::blue);
    p.setPen(QPen(palette::ink.lighter(160), 1.0));
    p.drawLine(QPointF(12, 23), QPointF(22, 23));
    p.setPen(QPen(palette::ink, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int y : { 8, 14, 20, 26 })
        p.drawLine(QPointF(4.5, y), QPointF(8, y));
});
Drawing compra = bb("bb_compra", [](QPainter& p) {
    QPainterPath basket;
    basket.moveTo(7, 9);
    basket.lineTo(28, 9);
    basket.lineTo(25, 20);
    basket.lineTo(10, 20);
    basket.closeSubpath();
    shadowed(p, basket, palette::green);
    p.setPen(ink(1.8));
    p.setBrush(Qt::NoBrush);
    // The handle polyline runs down to the axle line at y 22, below the basket's base at 20. The
    // wheels are drawn last.
    p.drawPolyline(QPolygonF({ QPointF(2, 5), QPointF(6, 5), QPointF(10, 22), QPointF(25, 22) }));
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.1));
    p.drawLine(QPointF(12, 12.5), QPointF(25, 12.5));
    p.drawLine(QPointF(13, 16.5), QPointF(24, 16.5));
    shadowed(p, ellipse(QRectF(10, 24, 4.5, 4.5)), palette::ink.lighter(150));
    shadowed(p, ellipse(QRectF(21, 24, 4.5, 4.5)), palette::ink.lighter(150));
});
Drawing notas = bb("bb_notas", [](QPainter& p) {
    book(p, QRectF(3, 5, 17, 22), palette::blue);
    arrow(p, QPointF(15, 20), QPointF(29, 9), palette::amber);
});

// ---------------------------------------------------------------- discs tab

Drawing discos = bb("bb_discos", [](QPainter& p) {
    shadowed(p, roundRect(QRectF(3, 5, 20, 22), 1.5), palette::blue);
    // The disc overlaps the sleeve's right side and is drawn after it, so it sits in front.
    disc(p, QRectF(9, 6, 21, 21));
});
Drawing mcanciones = bb("bb_mcanciones", [](QPainter& p) { note(p, QRectF(4, 4, 24, 24), palette::blue); });
Drawing minterp = bb("bb_minterp", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::red);
    badge(p, badgeMic);
});
Drawing mcomposi = bb("bb_mcomposi", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::amber.darker(115));
    badge(p, badgeNote);
});
Drawing mdirecc = bb("bb_mdirecc", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::ink.lighter(170));
    badge(p, badgeBaton);
});
Drawing meditor = bb("bb_meditor", [](QPainter& p) {
    building(p, palette::blue);
    badge(p, badgeNote);
});
Drawing soportes = bb("bb_soportes", [](QPainter& p) {
    // A cassette in front of a disc: the media a recording comes on.
    // The disc keeps clear of the top edge: the side menu draws the title
    // bitmap from its very first row.
    disc(p, QRectF(11, 5, 18, 18));
    // The cassette is drawn after the disc and covers its lower half.
    shadowed(p, roundRect(QRectF(2, 13, 22, 15), 2), palette::ink.lighter(150));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::paper);
    p.drawRoundedRect(QRectF(5, 15.5, 16, 6.5), 1, 1);
    p.setBrush(palette::ink);
    p.drawEllipse(QRectF(7, 17.2, 3, 3));
    p.drawEllipse(QRectF(16, 17.2, 3, 3));
});

// ---------------------------------------------------------------- videos tab

Drawing videos = bb("bb_videos", [](QPainter& p) {
    film(p, QRectF(3, 6, 26, 20));
    QPainterPath play;
    play.moveTo(13, 11);
    play.lineTo(21, 16);
    play.lineTo(13, 21);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
});
Drawing vactor = bb("bb_vactor", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::red.lighter(115));
    badge(p, badgeStar);
});
Drawing vdirecc = bb("bb_vdirecc", [](QPainter& p) {
    person(p, QPointF(13, 14), 1.0, palette::ink.lighter(160));
    badge(p, badgeClapper);
});
Drawing vfoto = bb("bb_vfoto", [](QPainter& p) { camera(p, QRectF(3, 6, 26, 20)); });
Drawing veditor = bb("bb_veditor", [](QPainter& p) {
    building(p, palette::amber.darker(120));
    badge(p, badgeFilm);
});

// ---------------------------------------------------------------- software and internet

Drawing software = bb("bb_software", [](QPainter& p) { screen(p); });
Drawing seditor = bb("bb_seditor", [](QPainter& p) {
    building(p, palette::green);
    badge(p, badgeSoft);
});
Drawing internet = bb("bb_internet", [](QPainter& p) { globe(p, QRectF(3, 3, 26, 26)); });

// ---------------------------------------------------------------- tools

void gear(QPainter& p, const QPointF& c, double r, const QColor& colour)
{
    QPainterPath g;
    const int teeth = 8;
    // Sixteen steps alternate between the tooth tip radius r and the root radius 0.78·r, each
    // adding two points at ±0.16 rad around i·π/8. For r 10.5 the tips reach 10.5, the roots 8.19
    // and the hole radius is 3.36. The odd-even fill rule leaves the centre ellipse as a hole.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * M_PI / teeth;
        const double rad = i % 2 ? r * 0.78 : r;
        const QPointF p0(c.x() + rad * std::cos(a0 - 0.16), c.y() + rad * std::sin(a0 - 0.16));
        const QPointF p1(c.x() + rad * std::cos(a0 + 0.16), c.y() + rad * std::sin(a0 + 0.16));
        i == 0 ? g.moveTo(p0) : g.lineTo(p0);
        g.lineTo(p1);
    }
    g.closeSubpath();
    g.addEllipse(c, r * 0.32, r * 0.32);
    g.setFillRule(Qt::OddEvenFill);
    shadowed(p, g, colour);
}

Drawing config = bb("bb_u_config", [](QPainter& p) {
    // The large gear's rim reaches (23.5, 23.5) exactly where the small gear is centred; the small
    // gear is drawn later and lies over it.
    gear(p, QPointF(13, 13), 10.5, palette::ink.lighter(190));
    gear(p, QPointF(23.5, 23.5), 6.5, palette::blue);
});
Drawing import = bb("bb_u_import", [](QPainter& p) {
    shadowed(p, roundRect(QRectF(4, 15, 24, 13), 2), palette::amber);
    p.setPen(QPen(palette::amber.darker(150), 1.0));
    p.drawLine(QPointF(10, 19), QPointF(22, 19));
    // The arrow runs down from the top edge to y 20, into the tray's opening.
    arrow(p, QPointF(16, 2), QPointF(16, 20), palette::green, 3.6);
});
Drawing reorder = bb("bb_u_reorder", [](QPainter& p) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(9);
    p.setFont(f);
    const char16_t* labels[] = { u"1", u"2", u"3" };
    for (int i = 0; i < 3; ++i) {
        // The middle tile is amber, marking the item being moved. The text rectangle is 0.3 taller
        // than the tile it is centred on.
        shadowed(p, roundRect(QRectF(3, 3 + i * 9.5, 15, 7.5), 1.5), i == 1 ? palette::amber : palette::blueLight);
        p.setPen(palette::ink);
        p.drawText(QRectF(3, 3 + i * 9.5, 15, 7.8), Qt::AlignCenter, QString::fromUtf16(labels[i]));
    }
    arrow(p, QPointF(24, 4), QPointF(24, 29), palette::green, 3.0);
});
// "BB_INDEX" (Reindexar) is the re-index dialog's own bitmap, drawn with the data layer's artwork.
void zipBox(QPainter& p)
{
    shadowed(p, roundRect(QRectF(4, 12, 24, 17), 2), palette::amber.darker(105));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::ink.lighter(150));
    // The zipper teeth alternate between x 14 and 16, stepping 3.2 down from y 13.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(i % 2 ? 16 : 14, 13 + i * 3.2, 2, 1.6));
}
Drawing backup = bb("bb_u_backup", [](QPainter& p) {
    zipBox(p);
    arrow(p, QPointF(8, 2), QPointF(8, 19), palette::blue, 3.2);
});
Drawing restore = bb("bb_u_restore", [](QPainter& p) {
    zipBox(p);
    // Restore reverses backup's arrow: it starts at y 21 inside the box and points up out of it.
    arrow(p, QPointF(8, 21), QPointF(8, 2), palette::green, 3.2);
});
Drawing ayuda = bb("bb_ayuda", [](QPainter& p) {
    shadowed(p, ellipse(QRectF(3, 3, 26, 26)), palette::blue);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setBold(true);
    f.setPixelSize(19);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
});
Drawing tip = bb("bb_tip", [](QPainter& p) {
    QRadialGradient glow(QPointF(16, 12), 14);
    glow.setColorAt(0, QColor(255, 236, 150, 200));
    glow.setColorAt(1, QColor(255, 236, 150, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // The glow fades to full transparency at radius 14 from (16, 12), behind the bulb.
    p.drawEllipse(QRectF(2, -2, 28, 28));
    QPainterPath bulb;
    bulb.addEllipse(QRectF(8, 3, 16, 16));
    bulb.addRect(QRectF(12, 16, 8, 6));
    // simplified() merges the circle and the neck rectangle into one outline, so no seam is
    // stroked where they overlap.
    shadowed(p, bulb.simplified(), palette::amber);
    shadowed(p, roundRect(QRectF(11.5, 22, 9, 6), 1.5), palette::ink.lighter(180));
    p.setPen(QPen(palette::ink.lighter(140), 1));
    p.drawLine(QPointF(12, 24.5), QPointF(20, 24.5));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(11, 6, 10, 10), 100 * 16, 70 * 16);
});
Drawing tarnel = bb("bb_tarnel", [](QPainter& p) {
    globe(p, QRectF(2, 2, 23, 23));
    // A pointer over the globe: go to the site.
    QPainterPath cursor;
    // The pointer's tip at (18, 15) sits over the globe's lower right quarter and is drawn after
    // it.
    cursor.moveTo(18, 15);
    cursor.lineTo(29, 24);
    cursor.lineTo(24, 24.5);
    cursor.lineTo(26.5, 29.5);
    cursor.lineTo(24.3, 30.5);
    cursor.lineTo(21.8, 25.5);
    cursor.lineTo(18, 28.5);
    cursor.closeSubpath();
    p.setPen(QPen(palette::ink, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(cursor);
});

// ---------------------------------------------------------------- check mark

Drawing check(QStringLiteral("bitmaps"), QStringLiteral("16_check"), 16, 16, [](QPainter& p, int, int) {
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.2, 12.5);
    tick.lineTo(13.5, 3.5);
    // The tick is stroked twice, a dark 3.6-wide pass under a light 2.0-wide one, which leaves a
    // dark rim.
    p.setPen(QPen(palette::green.darker(150), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(palette::green.lighter(115), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
});

} // namespace
