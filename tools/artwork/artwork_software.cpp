// The software grid's media marks (16 × 16): a demo's hourglass, a diskette
// and a CD, each drawn in colour when the program has that mark and as a
// grey dotted outline of the same shape when it has not, as the grid's
// picture mark does.
#include "artwork.h"

#include <QPainterPath>

using namespace artwork;

namespace {

const QColor kAbsent(0x9A, 0xA4, 0xB0);

QPen inkPen(const QColor& c = palette::ink) { return QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }
QPen absentPen() { return QPen(kAbsent, 1.0, Qt::DotLine); }

QPainterPath hourglass()
{
    QPainterPath path;
    path.moveTo(4.5, 2.5);
    path.lineTo(11.5, 2.5);
    path.lineTo(8.6, 8.0);
    path.lineTo(11.5, 13.5);
    path.lineTo(4.5, 13.5);
    path.lineTo(7.4, 8.0);
    path.closeSubpath();
    return path;
}

QPainterPath diskette()
{
    QPainterPath path;
    path.moveTo(2.5, 2.5);
    path.lineTo(11.5, 2.5);
    path.lineTo(13.5, 4.5);
    path.lineTo(13.5, 13.5);
    path.lineTo(2.5, 13.5);
    path.closeSubpath();
    return path;
}

Drawing demoOn(QStringLiteral("bitmaps"), QStringLiteral("br_demo1"), 16, 16, [](QPainter& p, int, int) {
    // An hourglass: a program to try for a while.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::paper);
    p.drawPath(hourglass());
    QPainterPath sand;
    sand.moveTo(5.6, 13.0);
    sand.lineTo(10.4, 13.0);
    sand.lineTo(8.0, 10.0);
    sand.closeSubpath();
    sand.addPolygon(QPolygonF({ QPointF(6.4, 4.6), QPointF(9.6, 4.6), QPointF(8.0, 7.4) }));
    p.setBrush(palette::amber);
    p.drawPath(sand);
    p.setPen(inkPen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(hourglass());
    p.drawLine(QPointF(3.5, 2.5), QPointF(12.5, 2.5));
    p.drawLine(QPointF(3.5, 13.5), QPointF(12.5, 13.5));
});

Drawing demoOff(QStringLiteral("bitmaps"), QStringLiteral("br_demo2"), 16, 16, [](QPainter& p, int, int) {
    p.setPen(absentPen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(hourglass());
});

Drawing diskOn(QStringLiteral("bitmaps"), QStringLiteral("br_disk1"), 16, 16, [](QPainter& p, int, int) {
    // A diskette: blue body, metal shutter at the top, white label below.
    p.setPen(inkPen(palette::blue.darker(170)));
    QLinearGradient body(QPointF(0, 2), QPointF(0, 14));
    body.setColorAt(0, palette::blue.lighter(130));
    body.setColorAt(1, palette::blue.darker(110));
    p.setBrush(body);
    p.drawPath(diskette());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0xCE, 0xD6));
    p.drawRect(QRectF(5, 3, 6, 4));
    p.setBrush(palette::blue.darker(140));
    p.drawRect(QRectF(8.5, 3.5, 1.5, 3));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 9, 8, 4));
});

Drawing diskOff(QStringLiteral("bitmaps"), QStringLiteral("br_disk2"), 16, 16, [](QPainter& p, int, int) {
    p.setPen(absentPen());
    p.setBrush(Qt::NoBrush);
    p.drawPath(diskette());
});

Drawing cdOn(QStringLiteral("bitmaps"), QStringLiteral("br_cd1"), 16, 16, [](QPainter& p, int, int) {
    // A compact disc: silver with a coloured sheen and the centre hole.
    QConicalGradient sheen(QPointF(8, 8), 30);
    sheen.setColorAt(0.0, QColor(0xE4, 0xE8, 0xEE));
    sheen.setColorAt(0.2, palette::blueLight);
    sheen.setColorAt(0.4, QColor(0xF4, 0xE3, 0xA6));
    sheen.setColorAt(0.6, QColor(0xE4, 0xE8, 0xEE));
    sheen.setColorAt(0.8, QColor(0xD9, 0xC2, 0xE8));
    sheen.setColorAt(1.0, QColor(0xE4, 0xE8, 0xEE));
    p.setPen(inkPen(QColor(0x6B, 0x76, 0x84)));
    p.setBrush(sheen);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
});

Drawing cdOff(QStringLiteral("bitmaps"), QStringLiteral("br_cd2"), 16, 16, [](QPainter& p, int, int) {
    p.setPen(absentPen());
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
});

} // namespace
