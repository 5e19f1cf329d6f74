// The bar along the bottom of the main window (`TMsgBar`) with its
// right-aligned items (`TMsgItem`): a default text, or the message a command
// sets, the date refreshed by a 400 ms timer, and the web item.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class TMsgBar;

class TMsgItem {
public:
    TMsgItem(TMsgBar* bar, const QString& text, int width = 0, const QFont& font = {},
             const QColor& textColour = {}, const QColor& paneColour = {}, bool add = true,
             std::function<void()> action = {}, const QString& bitmap1 = {}, const QString& bitmap2 = {},
             const QString& toolTip = {});

    void Refresh();
    void SetText(const QString& text);
    void Click();

    TMsgBar* oMsgBar;
    QString cMsg;
    int nWidth;
    QColor nClrText;
    QColor nClrPane;
    QColor nClrDisabled;
    std::function<QString()> bMsg;  // gives the current text; evaluated by the timer
    std::function<void()> bAction;
    QFont oFont;
    bool lActive = true;
    bool lTimer = false;
    QPixmap hBitmap1;
    QPixmap hBitmap2;
    QString cToolTip;
};

class TMsgBar : public QWidget {
    Q_OBJECT
public:
    TMsgBar(QWidget* owner, const QString& text, bool centred = false, const QFont& font = {});
    ~TMsgBar() override;

    void AddItem(TMsgItem* item);  // takes ownership
    void DelItem(TMsgItem* item);
    void DateOn();
    void DateOff();
    // An empty text restores the default one.
    void SetMsg(const QString& text);
    QString message() const { return cMsg_.isEmpty() ? cMsgDef : cMsg_; }

    const std::vector<TMsgItem*>& items() const { return items_; }
    TMsgItem* dateItem() const { return oDate_; }
    // The left edge of an item in the bar.
    int itemLeft(const TMsgItem* item) const;
    void TimerEval();

    QString cMsgDef;
    bool lCentered;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    TMsgItem* itemAt(const QPoint& pos) const;
    void CheckTimer();

    QString cMsg_;
    std::vector<TMsgItem*> items_;
    TMsgItem* oDate_ = nullptr;
    QTimer* timer_ = nullptr;
};
