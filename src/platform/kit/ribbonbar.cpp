// The ribbon bar: tab strip, pages of groups, large buttons.
#include "platform/kit/ribbonbar.h"

#include "platform/kit/bitmaps.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {

// The 2010 ribbon palette: cool blue-greys for the bar, warm amber for the
// button under the mouse.
const QColor kStripTop(223, 233, 245);
const QColor kStripBottom(213, 225, 242);
const QColor kPanelTop(252, 253, 254);
const QColor kPanelMid(239, 244, 250);
const QColor kPanelBottom(222, 231, 243);
const QColor kPanelBorder(170, 189, 214);
const QColor kTabText(30, 57, 91);
const QColor kTabHover(236, 242, 250);
const QColor kGroupLine(196, 208, 225);
const QColor kGroupCaption(62, 82, 112);
const QColor kHoverTop(255, 247, 216);
const QColor kHoverBottom(255, 215, 112);
const QColor kHoverBorder(219, 178, 73);
const QColor kPressTop(255, 214, 130);
const QColor kPressBottom(254, 178, 62);
const QColor kPressBorder(194, 139, 58);

// Bitmaps larger than this are shrunk to fit a square of this side; the caption starts below this
// height.
constexpr int kBitmapSize = 32;
// Added on each side of a tab caption's text width.
constexpr int kTabPadding = 14;
constexpr int kFirstTabX = 6;
// Horizontal gap left after each group on a page.
constexpr int kGroupGap = 2;
// Height of the caption band at the foot of a group.
constexpr int kGroupCaptionHeight = 16;

// The room a caption has inside a button of `width` pixels.
int captionRoom(int width) { return width - 4; }

// True when every caption of `buttons` fits its button in `font`.
bool allFit(const QList<TRibbonButton*>& buttons, const QFont& font)
{
    // Stops at the first caption wider than its button's room; an empty list counts as all
    // fitting.
    const QFontMetrics fm(font);
    for (const TRibbonButton* b : buttons)
        if (fm.horizontalAdvance(b->text()) > captionRoom(b->width()))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- button

TRibbonButton::TRibbonButton(const QString& caption, const QString& bitmapName, QWidget* parent)
    : QAbstractButton(parent)
    , bitmapName_(bitmapName)
{
    setText(caption);
    setCursor(Qt::ArrowCursor);
    // A click on a ribbon button does not take the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

QSize TRibbonButton::sizeHint() const { return { 60, 65 }; }

void TRibbonButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TRibbonButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TRibbonButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts 1-pixel antialiased outlines on pixel centres, so they stay sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();
    // A button is painted only while hovered or pressed; otherwise the group's background shows
    // through.
    if (pressed || hovered_) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, pressed ? kPressTop : kHoverTop);
        g.setColorAt(0.45, pressed ? kPressTop.darker(104) : kHoverTop.darker(102));
        g.setColorAt(1, pressed ? kPressBottom : kHoverBottom);
        p.setPen(QPen(pressed ? kPressBorder : kHoverBorder, 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
        // A second, lighter outline just inside the border, fainter while pressed.
        p.setPen(QPen(QColor(255, 255, 255, pressed ? 60 : 150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
    }
    const QPixmap pm = bitmap(bitmapName_);
    // While pressed, the bitmap and the caption shift one pixel right and down.
    const int offset = pressed ? 1 : 0;
    if (!pm.isNull()) {
        QSize size = pm.size();
        // Bitmaps are only ever shrunk, keeping their shape: 48x24 becomes 32x16, and a 16x16
        // bitmap stays as it is.
        if (size.width() > kBitmapSize || size.height() > kBitmapSize)
            size.scale(kBitmapSize, kBitmapSize, Qt::KeepAspectRatio);
        const QRect target((width() - size.width()) / 2 + offset, 5 + offset, size.width(), size.height());
        p.drawPixmap(target, pm);
    }
    // The caption box starts 3 pixels below the bitmap area and leaves 2 pixels on each side.
    const QRect textRect(2 + offset, 5 + kBitmapSize + 3 + offset, captionRoom(width()), height() - kBitmapSize - 10);
    // Walks up the parents to the bar, so every button uses the bar's shared caption font; a
    // button outside a bar uses its own font.
    const TRibbonBar* bar = nullptr;
    for (QWidget* w = parentWidget(); w && !bar; w = w->parentWidget())
        bar = qobject_cast<TRibbonBar*>(w);
    const QFont f = bar ? bar->captionFont() : font();
    p.setFont(f);
    p.setPen(isEnabled() ? kTabText : QColor(150, 150, 150));
    // Eliding to twice the box width leaves room for about two wrapped lines before the text is
    // cut.
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width() * 2));
}

// ---------------------------------------------------------------- group

TRibbonGroup::TRibbonGroup(int width, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , caption_(caption)
{
    // Takes the parent's height, or 90 without a parent; addGroup sets the geometry again in any
    // case.
    resize(width, parent ? parent->height() : 90);
}

TRibbonButton* TRibbonGroup::addButton(int row, int column, int width, int height, const QString& caption,
    const QString& bitmapName, const QString& tooltip, std::function<void()> action)
{
    auto* b = new TRibbonButton(caption, bitmapName, this);
    // Note the order: `column` is the x and `row` is the y within the group.
    b->setGeometry(column, row, width, height);
    b->setToolTip(tooltip);
    if (action)
        connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // A child added to a widget that is already shown stays hidden until it is shown itself.
    b->show();
    buttons_.append(b);
    return b;
}

void TRibbonGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Separator on the right: a groove of a light and a dark line fading at both ends.
    QLinearGradient g(0, 0, 0, height());
    // The groove fades to transparent at its top and bottom.
    g.setColorAt(0, QColor(kGroupLine.red(), kGroupLine.green(), kGroupLine.blue(), 0));
    g.setColorAt(0.2, kGroupLine);
    g.setColorAt(0.8, kGroupLine);
    g.setColorAt(1, QColor(kGroupLine.red(), kGroupLine.green(), kGroupLine.blue(), 0));
    p.setPen(QPen(QBrush(g), 1));
    // A dark line with a light line just right of it makes the groove.
    p.drawLine(width() - 2, 2, width() - 2, height() - 3);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(width() - 1, 2, width() - 1, height() - 3);
    if (!caption_.isEmpty()) {
        // The caption sits in a band at the bottom edge, inside the groove.
        const QRect band(0, height() - kGroupCaptionHeight - 1, width() - 2, kGroupCaptionHeight);
        p.setPen(kGroupCaption);
        p.drawText(band, Qt::AlignCenter, caption_);
    }
}

// ---------------------------------------------------------------- bar

TRibbonBar::TRibbonBar(const QStringList& tabs, QWidget* parent, int height, int topMargin)
    : QWidget(parent)
    , topMargin_(topMargin)
{
    setFixedHeight(height);
    // Mouse tracking lets mouseMoveEvent follow the hovered tab without a button held down.
    setMouseTracking(true);
    // paintEvent covers the whole widget (the strip and then the panel), so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (const QString& caption : tabs) {
        Tab t;
        t.caption = caption;
        t.page = new QWidget(this);
        // Each page lies under the tab strip, one pixel in from the sides; the width here may not
        // be final, and resizeEvent sets it again.
        t.page->setGeometry(1, topMargin, std::max(1, width() - 2), height - topMargin - 1);
        // Every page starts hidden; setSelectedTab shows only the selected one.
        t.page->hide();
        tabs_.append(t);
    }
    // Selecting the first tab emits tabChanged(1) during construction, before anyone can have
    // connected to it.
    if (!tabs_.isEmpty())
        setSelectedTab(1);
}

TRibbonBar::~TRibbonBar() = default;

QString TRibbonBar::tabCaption(int tab) const
{
    return (tab >= 1 && tab <= tabCount()) ? tabs_[tab - 1].caption : QString();
}

QRect TRibbonBar::tabRect(int tab) const
{
    if (tab < 1 || tab > tabCount())
        return {};
    // Tab rectangles are worked out again on each call by adding up caption widths. With captions
    // 40 and 60 pixels wide, tab 1 is at x 6 with width 68 and tab 2 is at x 76 with width 88;
    // both start at y 3 and end at the strip's foot.
    const QFontMetrics fm(font());
    int x = kFirstTabX;
    for (int i = 0; i < tabCount(); ++i) {
        const int w = fm.horizontalAdvance(tabs_[i].caption) + 2 * kTabPadding;
        if (i == tab - 1)
            return { x, 3, w, topMargin_ - 3 };
        x += w + 2;
    }
    return {};
}

int TRibbonBar::tabAt(const QPoint& pos) const
{
    for (int t = 1; t <= tabCount(); ++t)
        if (tabRect(t).contains(pos))
            return t;
    // 0 means the point is on no tab.
    return 0;
}

TRibbonGroup* TRibbonBar::addGroup(int tab, int width, const QString& caption)
{
    if (tab < 1 || tab > tabCount())
        return nullptr;
    Tab& t = tabs_[tab - 1];
    auto* g = new TRibbonGroup(width, caption, t.page);
    // Groups are laid left to right at the tab's nextX. With widths 100 and 80, they go at 0 and
    // 102, and nextX becomes 184.
    g->setGeometry(t.nextX, 0, width, t.page->height());
    g->show();
    t.nextX += width + kGroupGap;
    t.groups.append(g);
    return g;
}

QList<TRibbonGroup*> TRibbonBar::groups(int tab) const
{
    return (tab >= 1 && tab <= tabCount()) ? tabs_[tab - 1].groups : QList<TRibbonGroup*>();
}

QWidget* TRibbonBar::page(int tab) const { return (tab >= 1 && tab <= tabCount()) ? tabs_[tab - 1].page : nullptr; }

bool TRibbonBar::setSelectedTab(int tab)
{
    if (tab < 1 || tab > tabCount())
        return false;
    // Choosing the tab already selected succeeds without repainting or emitting.
    if (tab == selected_)
        return true;
    // This guard avoids hiding a page when no tab has been selected yet.
    if (selected_ >= 1)
        tabs_[selected_ - 1].page->hide();
    selected_ = tab;
    tabs_[tab - 1].page->show();
    update();
    emit tabChanged(tab);
    return true;
}

QFont TRibbonBar::captionFont() const
{
    // Buttons from every tab are gathered, so all pages share one caption font and captions do not
    // change size from tab to tab.
    QList<TRibbonButton*> buttons;
    for (const Tab& t : tabs_)
        for (const TRibbonGroup* g : t.groups)
            buttons += g->buttons();
    QFont f = font();
    // The font shrinks by at most four steps, one pixel or half a point each, and stops once every
    // caption fits: a 9-point font gets no smaller than 7 points. Captions may still overflow
    // after that; paintEvent elides them.
    for (int step = 0; step < 4 && !allFit(buttons, f); ++step) {
        if (f.pixelSize() > 0)
            f.setPixelSize(f.pixelSize() - 1);
        else
            f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

QSize TRibbonBar::sizeHint() const { return { 800, height() }; }
QSize TRibbonBar::minimumSizeHint() const { return { 100, height() }; }

void TRibbonBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (Tab& t : tabs_) {
        // Pages follow the bar's new width. Groups keep their width and take the page's height.
        t.page->setGeometry(1, topMargin_, std::max(1, width() - 2), height() - topMargin_ - 1);
        for (TRibbonGroup* g : t.groups)
            g->resize(g->width(), t.page->height());
    }
}

void TRibbonBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // tabAt gives 0 off the tabs, so a click on the panel keeps the current tab.
        if (const int t = tabAt(event->position().toPoint()))
            setSelectedTab(t);
    }
    QWidget::mousePressEvent(event);
}

void TRibbonBar::mouseMoveEvent(QMouseEvent* event)
{
    const int t = tabAt(event->position().toPoint());
    if (t != hovered_) {
        hovered_ = t;
        // Only the tab strip is repainted when the hovered tab changes.
        update(0, 0, width(), topMargin_ + 1);
    }
    QWidget::mouseMoveEvent(event);
}

void TRibbonBar::leaveEvent(QEvent* event)
{
    if (hovered_) {
        hovered_ = 0;
        update(0, 0, width(), topMargin_ + 1);
    }
    QWidget::leaveEvent(event);
}

void TRibbonBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Tab strip.
    QLinearGradient strip(0, 0, 0, topMargin_);
    strip.setColorAt(0, kStripTop);
    strip.setColorAt(1, kStripBottom);
    p.fillRect(QRect(0, 0, width(), topMargin_), strip);

    // Page panel with its border.
    const QRectF panel(0.5, topMargin_ - 0.5, width() - 1.0, height() - topMargin_);
    QLinearGradient pg(panel.topLeft(), panel.bottomLeft());
    pg.setColorAt(0, kPanelTop);
    pg.setColorAt(0.7, kPanelMid);
    pg.setColorAt(1, kPanelBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(pg);
    p.drawRect(panel);
    // The border lines lie on half-pixel rows, at the strip's foot and at the bar's bottom edge.
    p.setPen(QPen(kPanelBorder, 1));
    p.drawLine(QPointF(0, topMargin_ - 0.5), QPointF(width(), topMargin_ - 0.5));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    // Tabs: the selected one is part of the panel, the hovered one glows.
    for (int t = 1; t <= tabCount(); ++t) {
        // The selected tab is a path with rounded top corners and an open bottom. It is filled
        // first and then outlined, so the border is not drawn across its foot.
        const QRectF r = QRectF(tabRect(t)).adjusted(0.5, 0.5, -0.5, 0.5);
        if (t == selected_) {
            QPainterPath path;
            path.moveTo(r.left(), r.bottom() + 0.5);
            path.lineTo(r.left(), r.top() + 3);
            path.quadTo(r.left(), r.top(), r.left() + 3, r.top());
            path.lineTo(r.right() - 3, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + 3);
            path.lineTo(r.right(), r.bottom() + 0.5);
            QLinearGradient tg(r.topLeft(), r.bottomLeft());
            tg.setColorAt(0, Qt::white);
            tg.setColorAt(1, kPanelTop);
            p.setBrush(tg);
            p.setPen(Qt::NoPen);
            p.drawPath(path);
            p.setPen(QPen(kPanelBorder, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            p.setPen(QPen(kPanelTop, 1.5));
            // A thicker line in the panel's colour is drawn over the panel's top border under the
            // selected tab, so the tab merges into the page.
            p.drawLine(QPointF(r.left() + 0.8, topMargin_ - 0.5), QPointF(r.right() - 0.8, topMargin_ - 0.5));
        } else if (t == hovered_) {
            p.setPen(QPen(QColor(190, 208, 232), 1));
            p.setBrush(kTabHover);
            p.drawRoundedRect(r.adjusted(0, 0, 0, -1.5), 3, 3);
        }
        p.setPen(kTabText);
        // Every caption, selected or not, is centred in its tab one pixel below the tab's top.
        p.drawText(tabRect(t).adjusted(0, 1, 0, 0), Qt::AlignCenter, tabs_[t - 1].caption);
    }
}

} // namespace kit
