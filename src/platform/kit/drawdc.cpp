// The pixel rules of kit::Dc (see drawdc.h), written over QPainter with
// antialiasing off for every shape, so one pixel is one pixel.
#include "platform/kit/drawdc.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kit {

namespace {

constexpr QRgb kRgbMask = 0x00FFFFFF;

int luminance(QRgb px) { return (qRed(px) * 299 + qGreen(px) * 587 + qBlue(px) * 114) / 1000; }

// An ARGB32 copy whose pixels equal to `key` (all 32 bits) are cleared.
QImage clearKey(const QImage& image, QRgb key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    return out;
}

} // namespace

QImage makeBitmap(int width, int height, Colour fill)
{
    QImage img(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    img.fill(toQColor(fill));
    return img;
}

QImage keyedImage(const QImage& image, Colour key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = toPixel(key) & kRgbMask;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] & kRgbMask) == k)
                line[x] = 0;
        }
    }
    return out;
}

Dc::Dc(QImage& image)
    : image_(&image)
{
    const auto f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    own_.emplace(&image);
    p_ = &*own_;
    setup();
}

Dc::Dc(QPainter& painter, QImage* backing)
    : p_(&painter)
    , image_(backing)
{
    setup();
}

Dc::~Dc()
{
    if (own_)
        own_->end();
}

void Dc::setup()
{
    p_->setRenderHint(QPainter::Antialiasing, false);
    p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p_->setRenderHint(QPainter::TextAntialiasing, true);
    font_ = guiFont();
    p_->setFont(font_);
}

QSize Dc::size() const
{
    if (image_)
        return image_->size();
    if (QPaintDevice* d = p_->device())
        return QSize(d->width(), d->height());
    return {};
}

Colour Dc::setTextColour(Colour c) { return std::exchange(text_, c); }
Colour Dc::setBkColour(Colour c) { return std::exchange(bk_, c); }
bool Dc::setTransparentText(bool transparent) { return std::exchange(transparent_, transparent); }

std::optional<Colour> Dc::setPen(std::optional<Colour> colour, PenStyle style)
{
    penStyle_ = style;
    dotPhase_ = 0;
    return std::exchange(pen_, colour);
}

std::optional<Colour> Dc::setBrush(std::optional<Colour> colour) { return std::exchange(brush_, colour); }

QFont Dc::setFont(const QFont& font)
{
    QFont old = font_;
    font_ = font;
    p_->setFont(font_);
    return old;
}

int Dc::setStretchMode(int mode) { return std::exchange(stretchMode_, mode); }

Colour Dc::pixel(int x, int y) const
{
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return kInvalidColour;
    return fromPixel(image_->pixel(x, y));
}

void Dc::setPixel(int x, int y, Colour c) { plot(x, y, c); }

void Dc::plot(int x, int y, Colour c) { p_->fillRect(x, y, 1, 1, toQColor(c)); }

void Dc::span(int x0, int x1, int y, Colour c)
{
    if (x1 < x0)
        std::swap(x0, x1);
    p_->fillRect(x0, y, x1 - x0 + 1, 1, toQColor(c));
}

void Dc::fill(const Rect& r, Colour c)
{
    if (r.isEmpty())
        return;
    p_->fillRect(r.toQRect(), toQColor(c));
}

void Dc::opaqueFill(const Rect& r, Colour c)
{
    bk_ = c;
    fill(r, c);
}

// Bresenham from (x0, y0) towards (x1, y1), the end point left out. Pixels
// of one row are gathered into one span.
void Dc::lineRaw(int x0, int y0, int x1, int y1, Colour c, bool dotted)
{
    if (x0 == x1 && y0 == y1)
        return;
    if (!dotted && y0 == y1) {
        span(x0, x1 > x0 ? x1 - 1 : x1 + 1, y0, c);
        return;
    }
    if (!dotted && x0 == x1) {
        const int top = y1 > y0 ? y0 : y1 + 1;
        const int bottom = y1 > y0 ? y1 - 1 : y0;
        p_->fillRect(x0, top, 1, bottom - top + 1, toQColor(c));
        return;
    }
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0;
    int y = y0;
    int runStart = x;
    int runY = y;
    bool inRun = false;
    auto flush = [&](int lastX) {
        if (inRun)
            span(runStart, lastX, runY, c);
        inRun = false;
    };
    int prevX = x;
    while (x != x1 || y != y1) {
        const bool on = !dotted || (dotPhase_++ % 2 == 0);
        if (on) {
            if (inRun && y == runY && x == prevX + sx) {
                // the run goes on
            } else {
                flush(prevX);
                runStart = x;
                runY = y;
                inRun = true;
            }
            prevX = x;
        } else {
            flush(prevX);
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    flush(prevX);
}

void Dc::lineTo(int x, int y)
{
    if (pen_)
        lineRaw(pos_.x(), pos_.y(), x, y, *pen_, penStyle_ == PenStyle::Dot);
    pos_ = QPoint(x, y);
}

void Dc::line(int x0, int y0, int x1, int y1)
{
    moveTo(x0, y0);
    lineTo(x1, y1);
}

void Dc::polyline(const QList<QPoint>& points)
{
    if (points.isEmpty())
        return;
    moveTo(points.front().x(), points.front().y());
    for (qsizetype i = 1; i < points.size(); ++i)
        lineTo(points[i].x(), points[i].y());
}

void Dc::polygon(const QList<QPoint>& points)
{
    if (points.size() < 2)
        return;
    if (brush_) {
        p_->save();
        p_->setPen(Qt::NoPen);
        p_->setBrush(toQColor(*brush_));
        p_->drawPolygon(QPolygon(points));
        p_->restore();
    }
    if (pen_) {
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPoint& a = points[i];
            const QPoint& b = points[(i + 1) % points.size()];
            lineRaw(a.x(), a.y(), b.x(), b.y(), *pen_, penStyle_ == PenStyle::Dot);
        }
    }
}

void Dc::rectangle(const Rect& r)
{
    if (r.isEmpty())
        return;
    if (pen_) {
        if (brush_ && r.width() > 2 && r.height() > 2)
            fill({ r.top + 1, r.left + 1, r.bottom - 1, r.right - 1 }, *brush_);
        const Colour c = *pen_;
        if (penStyle_ == PenStyle::Dot) {
            polygon(
                { { r.left, r.top }, { r.right - 1, r.top }, { r.right - 1, r.bottom - 1 }, { r.left, r.bottom - 1 } });
            return;
        }
        span(r.left, r.right - 1, r.top, c);
        span(r.left, r.right - 1, r.bottom - 1, c);
        p_->fillRect(r.left, r.top, 1, r.height(), toQColor(c));
        p_->fillRect(r.right - 1, r.top, 1, r.height(), toQColor(c));
    } else if (brush_) {
        // Without a pen the filled area is one pixel smaller at the right and
        // the bottom, as the drawing model has it.
        fill({ r.top, r.left, r.bottom - 1, r.right - 1 }, *brush_);
    }
}

void Dc::roundRect(const Rect& r, int w, int h)
{
    if (r.isEmpty())
        return;
    if (w <= 3 && h <= 3) {
        // Small corners: the outline without its four corner pixels, which
        // is what an ellipse of 2 or 3 pixels leaves of a corner.
        if (brush_ && r.width() > 2 && r.height() > 2)
            fill({ r.top + 1, r.left + 1, r.bottom - 1, r.right - 1 }, *brush_);
        if (!pen_)
            return;
        const int cut = (w >= 2 && h >= 2) ? 1 : 0;
        const Colour c = *pen_;
        if (r.width() > 2 * cut) {
            span(r.left + cut, r.right - 1 - cut, r.top, c);
            span(r.left + cut, r.right - 1 - cut, r.bottom - 1, c);
        }
        if (r.height() > 2 * cut) {
            p_->fillRect(r.left, r.top + cut, 1, r.height() - 2 * cut, toQColor(c));
            p_->fillRect(r.right - 1, r.top + cut, 1, r.height() - 2 * cut, toQColor(c));
        }
        return;
    }
    p_->save();
    if (pen_)
        p_->setPen(QPen(toQColor(*pen_), 0));
    else
        p_->setPen(Qt::NoPen);
    if (brush_)
        p_->setBrush(toQColor(*brush_));
    else
        p_->setBrush(Qt::NoBrush);
    p_->drawRoundedRect(QRectF(r.left, r.top, r.width() - 1, r.height() - 1), w / 2.0, h / 2.0);
    p_->restore();
}

bool Dc::drawEdge(const Rect& rect, int edgeType, int flags)
{
    struct Ring {
        int tl;
        int br;
    };
    std::vector<Ring> rings;
    if (edgeType & (edge::RaisedOuter | edge::SunkenOuter)) {
        if (edgeType & edge::RaisedOuter)
            rings.push_back({ Light3D, DkShadow3D });
        else
            rings.push_back({ BtnShadow, BtnHighlight });
    }
    if (edgeType & (edge::RaisedInner | edge::SunkenInner)) {
        if (edgeType & edge::RaisedInner)
            rings.push_back({ BtnHighlight, BtnShadow });
        else
            rings.push_back({ DkShadow3D, Light3D });
    }
    Rect r = rect;
    for (const Ring& ring : rings) {
        const Colour tl = sysColour(ring.tl);
        const Colour br = sysColour(ring.br);
        if ((flags & bf::Left) && r.bottom > r.top)
            p_->fillRect(r.left, r.top, 1, r.bottom - r.top, toQColor(tl));
        if ((flags & bf::Top) && r.right > r.left)
            span(r.left, r.right - 1, r.top, tl);
        if ((flags & bf::Right) && r.bottom > r.top)
            p_->fillRect(r.right - 1, r.top, 1, r.bottom - r.top, toQColor(br));
        if ((flags & bf::Bottom) && r.right > r.left)
            span(r.left, r.right - 1, r.bottom - 1, br);
        if (flags & bf::Left)
            ++r.left;
        if (flags & bf::Top)
            ++r.top;
        if (flags & bf::Right)
            --r.right;
        if (flags & bf::Bottom)
            --r.bottom;
    }
    if (flags & bf::Middle)
        fill(r, sysColour(BtnFace));
    return true;
}

namespace {

int qtFlags(unsigned flags)
{
    int qf = 0;
    if (flags & dt::Center)
        qf |= Qt::AlignHCenter;
    else if (flags & dt::Right)
        qf |= Qt::AlignRight;
    else
        qf |= Qt::AlignLeft;
    if (flags & dt::VCenter)
        qf |= Qt::AlignVCenter;
    else if ((flags & dt::Bottom) && (flags & dt::SingleLine))
        qf |= Qt::AlignBottom;
    else
        qf |= Qt::AlignTop;
    if (flags & dt::SingleLine)
        qf |= Qt::TextSingleLine;
    else if (flags & dt::WordBreak)
        qf |= Qt::TextWordWrap;
    if (!(flags & dt::NoPrefix))
        qf |= Qt::TextShowMnemonic;
    if (flags & dt::ExpandTabs)
        qf |= Qt::TextExpandTabs;
    if (flags & dt::NoClip)
        qf |= Qt::TextDontClip;
    return qf;
}

// The text as shown with prefix processing: "&x" shows x, "&&" shows &.
QString withoutPrefixes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace

int Dc::drawText(const QString& text, Rect& r, unsigned flags)
{
    const QFontMetrics fm(font_);
    int qf = qtFlags(flags);
    QString shown = text;
    if ((flags & dt::EndEllipsis) && (flags & dt::SingleLine))
        shown = fm.elidedText(text, Qt::ElideRight, std::max(r.width(), 0), qf & Qt::TextShowMnemonic);
    if ((flags & dt::CalcRect) && !(flags & dt::WordBreak)) {
        // Unwrapped text measures as its widest line's advance, as a text
        // extent does, so a measured width and a drawn width agree.
        const QString plain = (flags & dt::NoPrefix) ? shown : withoutPrefixes(shown);
        const QStringList lines
            = (flags & dt::SingleLine) ? QStringList { QString(plain).replace(u'\n', u' ') } : plain.split(u'\n');
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, fm.horizontalAdvance(line));
        r.right = r.left + width;
        r.bottom = r.top + fm.height() * static_cast<int>(lines.size());
        return r.bottom - r.top;
    }
    if (flags & dt::CalcRect) {
        // Measured from the top-left corner; the width only limits wrapping.
        const int limit = (flags & dt::WordBreak) ? std::max(r.width(), 1) : 1 << 20;
        const QRect br = fm.boundingRect(
            QRect(r.left, r.top, limit, 1 << 20), (qf & ~(Qt::AlignVCenter | Qt::AlignBottom)) | Qt::AlignTop, shown);
        r.right = r.left + br.width();
        r.bottom = r.top + (shown.isEmpty() ? fm.height() : br.height());
        return r.bottom - r.top;
    }
    if (r.isEmpty() && !(flags & dt::NoClip))
        return 0;
    const QRect box = r.toQRect();
    const QRect br = fm.boundingRect(box, qf, shown);
    if (!transparent_)
        p_->fillRect(br.intersected(box), toQColor(bk_));
    p_->save();
    p_->setPen(toQColor(text_));
    p_->drawText(box, qf, shown);
    p_->restore();
    return br.height();
}

int Dc::drawText(const QString& text, const Rect& r, unsigned flags)
{
    Rect copy = r;
    return drawText(text, copy, flags);
}

QSize Dc::textExtent(const QString& text) const
{
    const QFontMetrics fm(font_);
    return { fm.horizontalAdvance(text), fm.height() };
}

void Dc::drawImage(int x, int y, const QImage& image)
{
    if (!image.isNull())
        p_->drawImage(x, y, image);
}

void Dc::drawImage(const Rect& target, const QImage& image, const Rect& source)
{
    if (image.isNull() || target.isEmpty() || source.isEmpty())
        return;
    p_->drawImage(target.toQRect(), image, source.toQRect());
}

void Dc::drawMasked(int x, int y, const QImage& image, std::optional<Colour> key)
{
    if (image.isNull())
        return;
    if (key)
        p_->drawImage(x, y, keyedImage(image, *key));
    else
        p_->drawImage(x, y, clearKey(image, image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)));
}

void Dc::drawDisabled(int x, int y, const QImage& image, std::optional<Colour> key)
{
    if (image.isNull())
        return;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = key ? (toPixel(*key) & kRgbMask) : (src.pixel(0, 0) & kRgbMask);
    const QRgb keyFull = key ? 0 : src.pixel(0, 0);
    QImage light(src.size(), QImage::Format_ARGB32);
    QImage dark(src.size(), QImage::Format_ARGB32);
    light.fill(0);
    dark.fill(0);
    const QRgb hi = toPixel(sysColour(BtnHighlight));
    const QRgb sh = toPixel(sysColour(BtnShadow));
    for (int yy = 0; yy < src.height(); ++yy) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
        auto* l = reinterpret_cast<QRgb*>(light.scanLine(yy));
        auto* d = reinterpret_cast<QRgb*>(dark.scanLine(yy));
        for (int xx = 0; xx < src.width(); ++xx) {
            const QRgb px = s[xx];
            const bool background = key ? (px & kRgbMask) == k : px == keyFull;
            // The dark pixels make the embossed shape; light ones vanish into
            // the face as they would on a monochrome copy.
            if (!background && qAlpha(px) >= 128 && luminance(px) < 0xC0) {
                l[xx] = hi;
                d[xx] = sh;
            }
        }
    }
    p_->drawImage(x + 1, y + 1, light);
    p_->drawImage(x, y, dark);
}

bool Dc::applyRop(unsigned rasterOp)
{
    switch (rasterOp) {
    case rop::SrcCopy:
        p_->setCompositionMode(QPainter::CompositionMode_Source);
        return true;
    case rop::SrcPaint:
        p_->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        return true;
    case rop::SrcAnd:
        p_->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        return true;
    case rop::SrcInvert:
        p_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        return true;
    case rop::NotSrcCopy:
        p_->setCompositionMode(QPainter::RasterOp_NotSource);
        return true;
    default:
        return false;
    }
}

bool Dc::bitBlt(int x, int y, int w, int h, const QImage& source, int xs, int ys, unsigned rasterOp)
{
    if (w <= 0 || h <= 0)
        return false;
    if (rasterOp == rop::Blackness || rasterOp == rop::Whiteness) {
        p_->save();
        p_->setCompositionMode(QPainter::CompositionMode_Source);
        p_->fillRect(x, y, w, h, rasterOp == rop::Blackness ? Qt::black : Qt::white);
        p_->restore();
        return true;
    }
    if (rasterOp == rop::DstInvert) {
        p_->save();
        p_->setCompositionMode(QPainter::RasterOp_NotDestination);
        p_->fillRect(x, y, w, h, Qt::black);
        p_->restore();
        return true;
    }
    if (source.isNull())
        return false;
    p_->save();
    const bool known = applyRop(rasterOp);
    if (known)
        p_->drawImage(QPoint(x, y), source, QRect(xs, ys, w, h));
    p_->restore();
    return known;
}

bool Dc::stretchBlt(int x, int y, int w, int h, const QImage& source, int xs, int ys, int ws, int hs, unsigned rasterOp)
{
    if (w <= 0 || h <= 0 || ws <= 0 || hs <= 0 || source.isNull())
        return false;
    p_->save();
    const bool known = applyRop(rasterOp);
    if (known) {
        p_->setRenderHint(QPainter::SmoothPixmapTransform, stretchMode_ == stretch::Halftone);
        p_->drawImage(QRect(x, y, w, h), source, QRect(xs, ys, ws, hs));
    }
    p_->restore();
    return known;
}

bool Dc::floodFill(int x, int y, Colour c)
{
    if (!image_ || !brush_ || pixel(x, y) != c)
        return false;
    const int w = image_->width();
    const int h = image_->height();
    std::vector<char> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto at = [&](int xx, int yy) -> char& { return seen[static_cast<std::size_t>(yy) * w + xx]; };
    struct Run {
        int x0, x1, y;
    };
    std::vector<Run> runs;
    std::vector<QPoint> stack { QPoint(x, y) };
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (at(p.x(), p.y()) || pixel(p.x(), p.y()) != c)
            continue;
        int x0 = p.x();
        int x1 = p.x();
        while (x0 > 0 && !at(x0 - 1, p.y()) && pixel(x0 - 1, p.y()) == c)
            --x0;
        while (x1 < w - 1 && !at(x1 + 1, p.y()) && pixel(x1 + 1, p.y()) == c)
            ++x1;
        for (int xx = x0; xx <= x1; ++xx) {
            at(xx, p.y()) = 1;
            if (p.y() > 0 && !at(xx, p.y() - 1))
                stack.emplace_back(xx, p.y() - 1);
            if (p.y() < h - 1 && !at(xx, p.y() + 1))
                stack.emplace_back(xx, p.y() + 1);
        }
        runs.push_back({ x0, x1, p.y() });
    }
    for (const Run& r : runs)
        span(r.x0, r.x1, r.y, *brush_);
    return true;
}

} // namespace kit
