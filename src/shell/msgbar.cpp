#include "shell/msgbar.h"

#include "platform/kit/bitmaps.h"

#include <QDate>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>

namespace {
constexpr int kTimerMs = 400;
constexpr int kRightMargin = 13;
constexpr int kItemGap = 4;
} // namespace

TMsgItem::TMsgItem(TMsgBar* bar, const QString& text, int width, const QFont& font, const QColor& textColour,
                   const QColor& paneColour, bool add, std::function<void()> action, const QString& bitmap1,
                   const QString& bitmap2, const QString& toolTip)
    : oMsgBar(bar)
    , cMsg(text)
    , nClrText(textColour.isValid() ? textColour : bar->palette().color(QPalette::WindowText))
    , nClrPane(paneColour.isValid() ? paneColour : bar->palette().color(QPalette::Window))
    , nClrDisabled(bar->palette().color(QPalette::Disabled, QPalette::WindowText))
    , bAction(std::move(action))
    , oFont(font == QFont() ? bar->font() : font)
    , cToolTip(toolTip)
{
    if (!bitmap1.isEmpty())
        hBitmap1 = kit::bitmap(bitmap1);
    if (!bitmap2.isEmpty())
        hBitmap2 = kit::bitmap(bitmap2);
    if (width > 0)
        nWidth = width;
    else if (!hBitmap1.isNull())
        nWidth = hBitmap1.width() + 7;
    else if (!hBitmap2.isNull())
        nWidth = hBitmap2.width() + 7;
    else
        nWidth = 40;
    if (add)
        bar->AddItem(this);
}

void TMsgItem::Refresh()
{
    if (!bMsg)
        return;
    const QString text = bMsg();
    if (text != cMsg) {
        cMsg = text;
        oMsgBar->update(oMsgBar->itemLeft(this), 0, nWidth, oMsgBar->height());
    }
}

void TMsgItem::SetText(const QString& text)
{
    cMsg = text;
    oMsgBar->update();
}

void TMsgItem::Click()
{
    if (bAction)
        bAction();
}

TMsgBar::TMsgBar(QWidget* owner, const QString& text, bool centred, const QFont& font)
    : QWidget(owner)
    , cMsgDef(text)
    , lCentered(centred)
{
    if (font != QFont())
        setFont(font);
    setMouseTracking(true);
    setFixedHeight(fontMetrics().height() + 8);
}

TMsgBar::~TMsgBar()
{
    for (TMsgItem* item : items_)
        delete item;
}

void TMsgBar::AddItem(TMsgItem* item)
{
    items_.push_back(item);
    update();
}

void TMsgBar::DelItem(TMsgItem* item)
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    if (item == oDate_)
        oDate_ = nullptr;
    delete item;
    update();
}

void TMsgBar::DateOn()
{
    if (oDate_)
        return;
    const auto today = [] { return QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")); };
    const QString text = today();
    oDate_ = new TMsgItem(this, text, fontMetrics().horizontalAdvance(text) + 12);
    oDate_->bMsg = today;
    oDate_->lTimer = true;
    CheckTimer();
}

void TMsgBar::DateOff()
{
    if (oDate_)
        DelItem(oDate_);
}

void TMsgBar::CheckTimer()
{
    if (timer_)
        return;
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &TMsgBar::TimerEval);
    timer_->start();
}

void TMsgBar::TimerEval()
{
    for (TMsgItem* item : items_)
        if (item->lTimer)
            item->Refresh();
}

void TMsgBar::SetMsg(const QString& text)
{
    if (text.isEmpty()) {
        if (cMsg_.isEmpty())
            return;
        cMsg_.clear();
        update();
        return;
    }
    if (text == cMsg_)
        return;
    cMsg_ = text;
    update();
}

int TMsgBar::itemLeft(const TMsgItem* item) const
{
    int left = width() - kRightMargin;
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (*it == item)
            return left - (item->nWidth - 2);
        left -= (*it)->nWidth + kItemGap;
    }
    return left;
}

TMsgItem* TMsgBar::itemAt(const QPoint& pos) const
{
    for (TMsgItem* item : items_) {
        const int left = itemLeft(item);
        if (pos.x() >= left - 1 && pos.x() <= left + item->nWidth - 7)
            return item;
    }
    return nullptr;
}

void TMsgBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    p.setPen(pal.color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 1, width(), 1);

    int textRight = width() - kRightMargin;
    if (!items_.empty())
        textRight = itemLeft(items_.front()) - 10;
    const QRect textRect(8, 2, std::max(0, textRight - 8), height() - 4);
    p.setPen(pal.color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(textRect, Qt::AlignVCenter | (lCentered ? Qt::AlignHCenter : Qt::AlignLeft),
               fontMetrics().elidedText(message(), Qt::ElideRight, textRect.width()));

    for (const TMsgItem* item : items_) {
        const int left = itemLeft(item);
        // Sunken separator before the item.
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(left - 8, 3, left - 8, height() - 3);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(left - 7, 3, left - 7, height() - 3);
        int textLeft = left + 1;
        const QPixmap& bmp = (item->lActive || item->hBitmap2.isNull()) ? item->hBitmap1 : item->hBitmap2;
        if (!bmp.isNull()) {
            p.drawPixmap(left + 1, (height() - bmp.height()) / 2, bmp);
            textLeft += bmp.width() + 2;
        }
        p.setFont(item->oFont);
        p.setPen(item->lActive ? item->nClrText : item->nClrDisabled);
        p.drawText(QRect(textLeft, 2, left + item->nWidth - 7 - textLeft, height() - 4),
                   Qt::AlignVCenter | Qt::AlignLeft, item->cMsg);
    }
}

void TMsgBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (TMsgItem* item = itemAt(event->position().toPoint())) {
            item->Click();
            return;
        }
    QWidget::mousePressEvent(event);
}

void TMsgBar::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(itemAt(event->position().toPoint()) && itemAt(event->position().toPoint())->bAction
                  ? Qt::PointingHandCursor
                  : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

bool TMsgBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TMsgItem* item = itemAt(help->pos());
        if (item && !item->cToolTip.isEmpty())
            QToolTip::showText(help->globalPos(), item->cToolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
