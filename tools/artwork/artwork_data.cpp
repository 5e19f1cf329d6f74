// Pictures of the data tools: the index rebuild (a stack of index cards with
// tabs, turned by a circular arrow), shown by its progress dialog.
#include "artwork.h"

#include <QPainterPath>

using namespace artwork;

namespace {

void indexCard(QPainter& p, double u, double x, double y, const QColor& tab)
{
    const QRectF card(x, y, 17 * u, 12 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawRoundedRect(card.translated(0.8 * u, 1.0 * u), u, u);
    p.setPen(QPen(palette::ink, 0.8 * u));
    p.setBrush(tab);
    p.drawRoundedRect(QRectF(card.left() + 2 * u, card.top() - 2.5 * u, 6 * u, 3.5 * u), 0.8 * u, 0.8 * u);
    p.setBrush(palette::paper);
    p.drawRoundedRect(card, u, u);
    p.setPen(QPen(palette::blueLight.darker(115), 0.8 * u));
    for (int line = 0; line < 3; ++line) {
        const double ly = card.top() + (3.5 + 3 * line) * u;
        p.drawLine(QPointF(card.left() + 2 * u, ly), QPointF(card.right() - 2 * u, ly));
    }
}

void rebuildArrow(QPainter& p, double u)
{
    const QRectF ring(15 * u, 15 * u, 14 * u, 14 * u);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::green.darker(135), 3.6 * u, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(ring, 30 * 16, 280 * 16);
    p.setPen(QPen(palette::green.lighter(115), 2.2 * u, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(ring, 30 * 16, 280 * 16);
    // The arrow head at the start of the arc (30 degrees), pointing the way
    // the cards turn (clockwise).
    const QPointF centre = ring.center();
    const double r = ring.width() / 2;
    const QPointF start(centre.x() + r * 0.866, centre.y() - r * 0.5);
    const QPointF along(0.5, 0.866);
    const QPointF across(0.866, -0.5);
    QPainterPath head;
    head.moveTo(start + along * 4.0 * u);
    head.lineTo(start + across * 3.2 * u - along * 0.6 * u);
    head.lineTo(start - across * 3.2 * u - along * 0.6 * u);
    head.closeSubpath();
    p.setPen(QPen(palette::green.darker(150), 0.7 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(palette::green);
    p.drawPath(head);
}

Drawing bbIndex(QStringLiteral("bitmaps"), QStringLiteral("bb_index"), 32, 32, [](QPainter& p, int w, int) {
    const double u = w / 32.0;
    indexCard(p, u, 2 * u, 5 * u, palette::amber);
    indexCard(p, u, 4 * u, 9.5 * u, palette::red);
    indexCard(p, u, 6 * u, 14 * u, palette::blue);
    rebuildArrow(p, u);
});

} // namespace
