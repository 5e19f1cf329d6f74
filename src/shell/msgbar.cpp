#include "shell/msgbar.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/desktop.h"
#include "shell/common.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>
#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr int kTimerMs = 400;

std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> f = [] { return QDateTime::currentDateTime(); };
    return f;
}

// The items' tooltip: drawn as the style draws tooltips, but placed by the
// bar above itself and kept while the mouse rests on the item. Qt's own
// tooltip puts itself below the point it is given, which lands it on the item
// under the mouse, and the mouse leaving the bar for it hides it at once.
class ItemTip : public QLabel {
public:
    explicit ItemTip(QWidget* bar)
        : QLabel(bar, Qt::ToolTip | Qt::BypassGraphicsProxyWidget | Qt::WindowTransparentForInput)
    {
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
        setIndent(1);
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QStylePainter p(this);
        QStyleOptionFrame opt;
        opt.initFrom(this);
        p.drawPrimitive(QStyle::PE_PanelTipLabel, opt);
        p.end();
        QLabel::paintEvent(event);
    }
};

QDate gStartDate;
int gStartSeconds = 0;

// Lock-key states as this program has seen them: the system gives no portable
// way to read them, so they follow the presses the application receives.
struct Toggles : QObject {
    bool num = false;
    bool caps = false;
    bool ins = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_NumLock:
                num = !num;
                break;
            case Qt::Key_CapsLock:
                caps = !caps;
                break;
            case Qt::Key_Insert:
                ins = !ins;
                break;
            default:
                break;
            }
        }
        return false;
    }
};

Toggles& toggles()
{
    static Toggles* t = [] {
        auto* f = new Toggles;
        if (qApp)
            qApp->installEventFilter(f);
        return f;
    }();
    return *t;
}

// "999,999,999,999" with the blanks removed.
QString thousands(long long n)
{
    QString digits = QString::number(std::llabs(n));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return n < 0 ? u'-' + digits : digits;
}

} // namespace

// ---------------------------------------------------------------------------

void INITTIME()
{
    const QDateTime now = TMsgBar::now();
    gStartDate = now.date();
    gStartSeconds = now.time().msecsSinceStartOfDay() / 1000;
}

long long SECSFROMSTART(const QDate& start, int startSecs, const QDateTime& now)
{
    const long long nowSecs = now.time().msecsSinceStartOfDay() / 1000;
    const QDate today = now.date();
    if (today == start)
        return std::max(0LL, nowSecs - startSecs);
    if (today < start)
        return 0;
    const long long days = start.daysTo(today);
    return (86400 - startSecs) + 86400 * (days - 1) + nowSecs;
}

QString TIMEFROMSTART(const QDateTime& now)
{
    const long long s = SECSFROMSTART(gStartDate, gStartSeconds, now);
    return QStringLiteral("%1 hours %2 mins %3 secs ").arg(s / 3600).arg((s % 3600) / 60).arg(s % 60);
}

QString TIMEFROMSTART() { return TIMEFROMSTART(TMsgBar::now()); }

// ---------------------------------------------------------------------------

TMsgItem::TMsgItem(TMsgBar* bar, const QString& text, int width, const QFont& font, const QColor& textColour,
    const QColor& paneColour, bool add, std::function<void(int, int)> action, const QString& bitmap1,
    const QString& bitmap2, const QString& toolTip)
    : oMsgBar(bar)
    , cMsg(text)
    , nClrText(textColour.isValid() ? textColour : bar->palette().color(QPalette::WindowText))
    , nClrPane(paneColour.isValid() ? paneColour : bar->palette().color(QPalette::Window))
    , nClrDisabled(bar->palette().color(QPalette::Dark))
    , bAction(std::move(action))
    , oFont(font == QFont() ? bar->font() : font)
    , cToolTip(toolTip)
{
    // A bitmap is a file of that name when one exists, else a resource.
    const auto load = [](const QString& name) {
        QPixmap pm;
        if (!name.isEmpty() && !pm.load(name))
            pm = kit::bitmap(name);
        return pm;
    };
    hBitmap1 = load(bitmap1);
    hBitmap2 = load(bitmap2);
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
    if (bMsg)
        cMsg = bMsg();
    if (bActive)
        lActive = bActive();
    if (cMsg != lastPaintedText() || lActive != lWasActive) {
        lWasActive = lActive;
        oMsgBar->update(nLeft() - 8, 0, nWidth + 8, oMsgBar->height());
    }
}

void TMsgItem::SetFont(const QFont& font)
{
    oFont = font;
    oMsgBar->update();
}

void TMsgItem::SetText(const QString& text)
{
    cMsg = text;
    oMsgBar->update(nLeft() - 8, 0, nWidth + 8, oMsgBar->height());
}

void TMsgItem::Click(int row, int col)
{
    if (bAction)
        bAction(row, col);
}

int TMsgItem::nLeft() const
{
    // From the bar's right edge, leaving room for every later item.
    int left = oMsgBar->width() - 13;
    const auto& items = oMsgBar->aItem;
    for (auto it = items.rbegin(); it != items.rend() && *it != this; ++it)
        left -= (*it)->nWidth + 4;
    return left - (nWidth - 2);
}

bool TMsgItem::IsOver(int row, int col) const
{
    const int left = nLeft();
    return col >= left - 1 && col <= left + nWidth - 7 && row >= 5;
}

void TMsgItem::Paint(QPainter& p) const
{
    ++paints_;
    paintedText_ = cMsg;
    const int left = nLeft();
    const int height = oMsgBar->height();
    p.fillRect(QRect(left - 6, 2, nWidth + 4, height - 3), nClrPane);
    const QPixmap& bmp = (lActive || hBitmap2.isNull()) ? hBitmap1 : hBitmap2;
    int textLeft = left;
    if (!bmp.isNull()) {
        p.drawPixmap(left + 1, std::max(0, (height - bmp.height()) / 2), bmp);
        textLeft += bmp.width() + 2;
    }
    p.setFont(oFont);
    p.setPen(lActive ? nClrText : nClrDisabled);
    p.drawText(QRect(textLeft, 5, left + nWidth - 7 - textLeft, height - 10), Qt::AlignVCenter | Qt::AlignLeft, cMsg);
    // Sunken separator before the item.
    const QPalette& pal = oMsgBar->palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(left - 8, 2, left - 8, height - 2);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(left - 7, 2, left - 7, height - 2);
}

// ---------------------------------------------------------------------------

void TMsgBar::setClock(std::function<QDateTime()> clock) { clockFunction() = std::move(clock); }
QDateTime TMsgBar::now() { return clockFunction()(); }

TMsgBar::TMsgBar(QWidget* owner, const QString& text, bool centred, bool clock, bool date, bool keyboard,
    const QColor& textColour, const QColor& paneColour, const QFont& font, bool inset)
    : QWidget(owner)
    , cMsgDef(text)
    , lCentered(centred)
    , lInset(inset)
    , owner_(owner)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, textColour);
    if (paneColour.isValid())
        pal.setColor(QPalette::Window, paneColour);
    setPalette(pal);
    setAutoFillBackground(false);
    setMouseTracking(true);
    if (font != QFont())
        setFont(font);
    Default();
    if (keyboard)
        KeybOn();
    if (date)
        DateOn();
    if (clock)
        ClockOn();
}

TMsgBar::~TMsgBar()
{
    for (TMsgItem* item : aItem)
        delete item;
}

void TMsgBar::Default()
{
    nHeight = fontMetrics().height() + 8;
    setFixedHeight(nHeight);
}

void TMsgBar::AddItem(TMsgItem* item)
{
    aItem.push_back(item);
    update();
}

void TMsgBar::DelItem(TMsgItem* item)
{
    const auto it = std::find(aItem.begin(), aItem.end(), item);
    if (it == aItem.end())
        return;
    aItem.erase(it);
    for (TMsgItem** slot : { &oDate, &oClock, &oKeyNum, &oKeyCaps, &oKeyIns })
        if (*slot == item)
            *slot = nullptr;
    delete item;
    nItem = 0;
    hideTip();
    update();
}

void TMsgBar::InsItem(TMsgItem* item, int position)
{
    if (position <= 0)
        return;
    const auto at = std::min<size_t>(static_cast<size_t>(position - 1), aItem.size());
    aItem.insert(aItem.begin() + static_cast<std::ptrdiff_t>(at), item);
    update();
}

void TMsgBar::Adjust()
{
    // The bar sits in the owner's layout along its bottom edge; only the
    // height is the bar's own.
    setFixedHeight(nHeight);
    update();
}

void TMsgBar::CheckTimer()
{
    if (oTimer)
        return;
    oTimer = new QTimer(this);
    oTimer->setInterval(kTimerMs);
    connect(oTimer, &QTimer::timeout, this, &TMsgBar::TimerEval);
    oTimer->start();
}

void TMsgBar::DateOn()
{
    if (oDate)
        return;
    const auto today = [] { return now().date().toString(QStringLiteral("dd-MM-yyyy")); };
    const QString text = today();
    oDate = new TMsgItem(this, text, fontMetrics().horizontalAdvance(text) + 12);
    oDate->bMsg = today;
    oDate->lTimer = true;
    oDate->bAction = [](int, int) {
        if (!kit::openDateTimeSettings())
            MSGINFO(QStringLiteral("No hay instalado ningún programa para ajustar la fecha y la hora del sistema."));
    };
    CheckTimer();
}

void TMsgBar::DateOff()
{
    if (oDate)
        DelItem(oDate);
}

void TMsgBar::ClockOn()
{
    if (oClock)
        return;
    const auto time = [] { return now().time().toString(QStringLiteral("hh:mm:ss")); };
    const QString text = time();
    oClock = new TMsgItem(this, text, fontMetrics().horizontalAdvance(text) + 12);
    oClock->bMsg = time;
    oClock->lTimer = true;
    CheckTimer();
}

void TMsgBar::ClockOff()
{
    if (oClock)
        DelItem(oClock);
}

void TMsgBar::KeybOn()
{
    const auto make = [this](TMsgItem*& slot, const QString& text, bool Toggles::*state) {
        if (slot)
            return;
        slot = new TMsgItem(this, text, fontMetrics().horizontalAdvance(text) + 12);
        slot->nClrDisabled = palette().color(QPalette::Dark);
        slot->lTimer = true;
        slot->bActive = [state] { return toggles().*state; };
        slot->lActive = toggles().*state;
        slot->bAction = [state](int, int) { toggles().*state = !(toggles().*state); };
    };
    make(oKeyNum, QStringLiteral("Num"), &Toggles::num);
    make(oKeyCaps, QStringLiteral("Caps"), &Toggles::caps);
    make(oKeyIns, QStringLiteral("Ins"), &Toggles::ins);
    CheckTimer();
}

void TMsgBar::KeybOff()
{
    for (TMsgItem* item : { oKeyNum, oKeyCaps, oKeyIns })
        if (item)
            DelItem(item);
}

void TMsgBar::SetMsg(const QString& text)
{
    if (text.isEmpty()) {
        if (cMsg.isEmpty())
            return;
        cMsg.clear();
    } else {
        if (text == cMsg)
            return;
        cMsg = text;
    }
    update();
}

void TMsgBar::TimerEval()
{
    for (TMsgItem* item : aItem)
        if (item->lTimer)
            item->Refresh();
    if (lCheckRes) {
        struct mallinfo2 mi = mallinfo2();
        struct rusage ru { };
        getrusage(RUSAGE_SELF, &ru);
        owner_->window()->setWindowTitle(
            QStringLiteral("(32 bits) MemUsed: %1 MemMax: %2 Resources: %3% Running time: %4")
                .arg(thousands(static_cast<long long>(mi.uordblks)), thousands(ru.ru_maxrss * 1024LL))
                .arg(GETFREESYSTEMRESOURCES(0))
                .arg(TIMEFROMSTART()));
    } else if (cargoSet_) {
        owner_->window()->setWindowTitle(cargo_);
        cargoSet_ = false;
        cargo_.clear();
    }
}

void TMsgBar::LDblClick()
{
    if (!lInfoRes)
        return;
    if (!lCheckRes) {
        cargo_ = owner_->window()->windowTitle();
        cargoSet_ = true;
    }
    lCheckRes = !lCheckRes;
}

TMsgItem* TMsgBar::itemAt(const QPoint& pos) const
{
    for (TMsgItem* item : aItem)
        if (item->IsOver(pos.y(), pos.x()))
            return item;
    return nullptr;
}

void TMsgBar::paintEvent(QPaintEvent*)
{
    ++messagePaints_;
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));

    const int textRight = aItem.empty() ? width() - 13 : aItem.front()->nLeft() - 10;
    const QRect textRect(8, 1, std::max(0, textRight - 8), height() - 2);
    const Qt::Alignment align = Qt::AlignVCenter | (lCentered ? Qt::AlignHCenter : Qt::AlignLeft);
    const QString text = fontMetrics().elidedText(currentMessage(), Qt::ElideRight, textRect.width());
    p.setFont(font());
    if (lInset) {
        p.setPen(pal.color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), align, text);
    }
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(textRect, align, text);

    for (const TMsgItem* item : aItem)
        item->Paint(p);

    // The bar's 3-D edge.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
}

void TMsgBar::mousePressEvent(QMouseEvent* event)
{
    hideTip();
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        if (TMsgItem* item = itemAt(pos)) {
            item->Click(pos.y(), pos.x());
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TMsgBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    TMsgItem* item = itemAt(pos);
    if (item) {
        setCursor(Qt::PointingHandCursor);
        const int index = static_cast<int>(std::find(aItem.begin(), aItem.end(), item) - aItem.begin()) + 1;
        if (index != nItem) {
            nItem = index;
            hideTip();
        }
    } else {
        unsetCursor();
        hideTip();
        nItem = 0;
    }
    QWidget::mouseMoveEvent(event);
}

void TMsgBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    LDblClick();
    QWidget::mouseDoubleClickEvent(event);
}

void TMsgBar::leaveEvent(QEvent* event)
{
    hideTip();
    nItem = 0;
    unsetCursor();
    QWidget::leaveEvent(event);
}

bool TMsgBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TMsgItem* item = itemAt(help->pos());
        if (item && !item->cToolTip.isEmpty())
            ShowToolTip(*item);
        else
            hideTip();
        return true;
    }
    if (event->type() == QEvent::Hide || event->type() == QEvent::WindowDeactivate)
        hideTip();
    return QWidget::event(event);
}

void TMsgBar::ShowToolTip(const TMsgItem& item)
{
    if (!tip_)
        tip_ = new ItemTip(this);
    if (tip_->text() != item.cToolTip)
        tip_->setText(item.cToolTip);
    tip_->adjustSize();
    // At the item's left edge, its whole height above the bar, and within
    // the screen the bar is on.
    QPoint at = mapToGlobal(QPoint(item.nLeft(), -(tip_->height() + 2)));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - tip_->width())));
        at.setY(std::max(at.y(), area.top()));
    }
    tip_->move(at);
    tip_->show();
    tip_->raise();
}

void TMsgBar::hideTip()
{
    if (tip_)
        tip_->hide();
}
