// The bar along the bottom of the main window (`TMsgBar`) and its
// right-aligned items (`TMsgItem`).
//
// It shows a default text, or the message a command sets through SetMsg; a
// date item (and optionally a clock and the keyboard toggles) refreshed by a
// 400 ms timer that repaints an item only when its text or state changed; and
// the application's web item. A double click switches the owner window's
// title to run-time statistics and back.
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class TMsgBar;

class TMsgItem {
public:
    // Text and pane colours default to the bar's, the font to the bar's. The
    // width defaults to the first loaded bitmap's width + 7, else 40. With
    // `add` the item is appended to the bar, which then owns it.
    TMsgItem(TMsgBar* bar, const QString& text = {}, int width = 0, const QFont& font = {},
        const QColor& textColour = {}, const QColor& paneColour = {}, bool add = true,
        std::function<void(int row, int col)> action = {}, const QString& bitmap1 = {}, const QString& bitmap2 = {},
        const QString& toolTip = {});

    // Re-reads bMsg (when set) and repaints the item when its text or its
    // active state changed since the last paint.
    void Refresh();
    void SetFont(const QFont& font);
    void SetText(const QString& text);
    void Click(int row, int col);
    bool IsOver(int row, int col) const;
    int nLeft() const;
    void Paint(QPainter& p) const;

    TMsgBar* oMsgBar;
    QString cMsg;
    int nWidth;
    QColor nClrText;
    QColor nClrPane;
    QColor nClrDisabled;
    std::function<QString()> bMsg;
    std::function<bool()> bActive; // the active state, when the timer keeps it
    std::function<void(int, int)> bAction;
    QFont oFont;
    bool lActive = true;
    bool lTimer = false;
    bool lWasActive = true;
    QPixmap hBitmap1;
    QPixmap hBitmap2;
    QString cToolTip;

    int paints() const { return paints_; }

private:
    const QString& lastPaintedText() const { return paintedText_; }
    mutable int paints_ = 0;
    mutable QString paintedText_;
};

class TMsgBar : public QWidget {
    Q_OBJECT
public:
    // `owner` is the window whose bottom the bar runs along and whose title
    // the statistics replace. Height: the font's text height + 8.
    TMsgBar(QWidget* owner, const QString& text = {}, bool centred = false, bool clock = false, bool date = false,
        bool keyboard = false, const QColor& textColour = Qt::black, const QColor& paneColour = {},
        const QFont& font = {}, bool inset = true);
    ~TMsgBar() override;

    void AddItem(TMsgItem* item); // takes ownership
    void DelItem(TMsgItem* item); // deletes it; nothing when absent
    void InsItem(TMsgItem* item, int position); // 1-based; nothing without a position
    void Adjust();
    void CheckTimer();
    void ClockOn();
    void ClockOff();
    void DateOn();
    void DateOff();
    void KeybOn();
    void KeybOff();
    void Default();
    int GetItem() const { return static_cast<int>(aItem.size()); }
    int Height() const { return nHeight; }
    // An empty text restores the default (only while a message shows); the
    // text already showing changes nothing.
    void SetMsg(const QString& text);
    void TimerEval();
    // Shows the item's tooltip above the bar at the item's left edge; it
    // stays until the mouse leaves the item, the bar is clicked or hidden.
    void ShowToolTip(const TMsgItem& item);

    QString currentMessage() const { return cMsg.isEmpty() ? cMsgDef : cMsg; }
    TMsgItem* dateItem() const { return oDate; }
    TMsgItem* clockItem() const { return oClock; }
    int messagePaints() const { return messagePaints_; }
    QTimer* timer() const { return oTimer; }

    // The clock the date and clock items read; replaceable by tests.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();

    QString cMsgDef;
    bool lCentered;
    bool lInset;
    QTimer* oTimer = nullptr;
    std::vector<TMsgItem*> aItem;
    int nItem = 0;
    TMsgItem* oKeyNum = nullptr;
    TMsgItem* oKeyCaps = nullptr;
    TMsgItem* oKeyIns = nullptr;
    TMsgItem* oClock = nullptr;
    TMsgItem* oDate = nullptr;
    int nHeight;
    bool lCheckRes = false;
    bool lInfoRes = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    TMsgItem* itemAt(const QPoint& pos) const;
    void LDblClick();
    void hideTip();

    QWidget* owner_;
    QString cMsg;
    QString cargo_; // the owner's title while the statistics show
    bool cargoSet_ = false;
    int messagePaints_ = 0;
    QLabel* tip_ = nullptr;
};

// The program's start (`INITTIME$`), recorded before the main routine runs.
void INITTIME();

// Whole seconds between a start (date, seconds since midnight) and now.
long long SECSFROMSTART(const QDate& startDate, int startSecs, const QDateTime& now);
// "1 hours 5 mins 12 secs " since the program started.
QString TIMEFROMSTART();
QString TIMEFROMSTART(const QDateTime& now);
