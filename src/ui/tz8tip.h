// The tooltip window (`TZ8Tip`): a bordered pop-up that shows a short,
// possibly multi-line text near the mouse and hides itself two seconds after
// it was last painted. The month calendar makes one and shows it over a day
// that carries a tooltip text.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/draw.h"

#include <QFont>
#include <QWidget>

class QTimer;

namespace ui {

class TZ8Tip : public QWidget {
    Q_OBJECT
public:
    // `New`: hidden; without a font the tip makes its own ("Ms Sans Serif",
    // 12 pixels high).
    explicit TZ8Tip(QWidget* oWnd, kit::Colour nClrText = kit::kBlack, kit::Colour nClrPane = 0x80FFFF,
        const QFont* oFont = nullptr);

    // Places the tip at (nRow, nCol) of oWndFrom's client area, kept 10
    // pixels inside the screen, with cText (the last text when empty), and
    // shows it. A visible tip is hidden first.
    void Show(int nRow, int nCol, const QString& cText, QWidget* oWndFrom);
    void Hide();

    // {width, lines} of a text: lines broken at line breaks and wrapped to
    // at most 79 characters; the width of the widest line without its
    // trailing blanks, plus 8.
    std::pair<int, int> MaxLen(const QString& cText) const;

    const QString& cPrompt() const { return cPrompt_; }
    int nHRow() const { return nHRow_; }
    bool lVisible() const { return lVisible_; }
    bool lMakeFont() const { return lMakeFont_; }
    static constexpr int nTimer = 2000; // hiding delay, milliseconds

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    bool lMakeFont_ = false;
    int nHRow_ = 0;
    kit::Colour text_;
    kit::Colour pane_;
    QString cPrompt_;
    bool lVisible_ = false;
    QTimer* oTimer_ = nullptr;
};

} // namespace ui
