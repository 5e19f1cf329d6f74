// The reference lists' menu bitmaps: visiting an entry's web site, writing
// to its e-mail address, and the internet addresses of a subject.
#include "artwork.h"

#include <QPainterPath>

namespace artwork {
namespace {

QPen outline(const QColor& c = palette::ink) { return QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A globe: the sphere with its meridian and two parallels.
void globe(QPainter& p, const QPointF& centre, double r)
{
    QRadialGradient sea(centre - QPointF(r / 3, r / 3), r * 1.6);
    sea.setColorAt(0, palette::blueLight.lighter(120));
    sea.setColorAt(1, palette::blue);
    p.setPen(outline(palette::blue.darker(150)));
    p.setBrush(sea);
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::paper, 0.8));
    p.drawEllipse(centre, r * 0.45, r);
    p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
    p.drawLine(
        QPointF(centre.x() - r * 0.85, centre.y() - r * 0.5), QPointF(centre.x() + r * 0.85, centre.y() - r * 0.5));
    p.drawLine(
        QPointF(centre.x() - r * 0.85, centre.y() + r * 0.5), QPointF(centre.x() + r * 0.85, centre.y() + r * 0.5));
}

const Drawing internet(QStringLiteral("bitmaps"), QStringLiteral("16_internet"), 16, 16,
    [](QPainter& p, int, int) { globe(p, QPointF(8, 8), 6.5); });

const Drawing email(QStringLiteral("bitmaps"), QStringLiteral("16_email"), 16, 16, [](QPainter& p, int, int) {
    // An envelope with its flap.
    const QRectF body(1.5, 3.5, 13, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::shadow);
    p.drawRect(body.translated(0.7, 0.9));
    p.setPen(outline());
    p.setBrush(palette::paper);
    p.drawRect(body);
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(QPointF(8, 9));
    flap.lineTo(body.topRight());
    p.setBrush(palette::amber.lighter(130));
    p.drawPath(flap);
});

const Drawing url(QStringLiteral("bitmaps"), QStringLiteral("16_url"), 16, 16, [](QPainter& p, int, int) {
    // A page of addresses in front of a globe.
    globe(p, QPointF(10.5, 5.5), 4.5);
    const QRectF page(1.5, 6.5, 9, 8);
    p.setPen(outline());
    p.setBrush(palette::paper);
    p.drawRect(page);
    p.setPen(QPen(palette::blue, 1.0));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(3, 8.5 + i * 2), QPointF(9 - (i % 2) * 2, 8.5 + i * 2));
});

} // namespace
} // namespace artwork
