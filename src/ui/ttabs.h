// `TTabs`: the strip of order tabs under the grid of every collection
// window, one tab per sort order. The tabs hang from the grid's bottom edge
// like sheet tabs: slanted on the right, each tucked under its left
// neighbour, the selected one in the active-caption colour joined to a
// caption-coloured bar along the top of the strip. Clicking a tab selects it
// and runs the tab action with its number (1-based); Alt with a prompt's
// "&" letter does the same.
//
// Geometry (pixels, w_i the prompt's width): tab i is drawn from x_i, with
// x_1 = 8 and x_(i+1) = x_i + w_i + 17, down to y = 22. A press counts at
// y ≤ 22; starting at x = 5 each tab takes w + 18 pixels, so the hit columns
// run one pixel per tab ahead of the drawing.
//
// When the tabs do not all fit in the strip's width (twelve orders at
// 1024 × 768), two arrow buttons take the strip's right end and the tabs
// scroll under them: the arrows (and the mouse wheel) move the first tab
// drawn, and a tab selected by its letter is brought into view, so every tab
// stays reachable at any width. Positions above then count from the first
// tab drawn; while everything fits nothing scrolls and no arrow shows.
//
// A selected number outside 1 .. the number of prompts (a hand-edited
// settings file, a window with fewer tabs) selects the first tab.
// GUI thread only.
#pragma once

#include "platform/kit/draw.h"
#include "ui/tfsdi.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QShortcut;
namespace kit {
class Dc;
}

namespace ui {

class TTabs : public QWidget, public ContainerControl {
    Q_OBJECT
public:
    // `New`'s arguments, in their order, with their defaults.
    struct Args {
        int nTop = 0;
        int nLeft = 0;
        QStringList aPrompts = { QStringLiteral("&One"), QStringLiteral("&Two"), QStringLiteral("T&hree") };
        std::function<void(int)> bAction {};
        QWidget* oWnd = nullptr;
        int nOption = 1;
        kit::Colour nClrText = 0;
        kit::Colour nClrPane = kit::kWhite;
        bool lPixel = false;
        bool lDesign = false;
        int nWidth = 200;
        int nHeight = 29;
        QString cMsg {};
    };

    // Without lPixel the top is nTop × 15 and the left nLeft × 6. Bottom =
    // top + nHeight − 1, right = left + nWidth − 1; in container units when
    // oWnd is a container not yet shown.
    explicit TTabs(const Args& args);
    static TTabs* New(const Args& args) { return new TTabs(args); }
    // A strip in place of the control nId of a dialog (its geometry).
    // A dialog without the control is reported as an unexpected error and
    // the strip is built, hidden, on a stand-in (kit::requirePlaceholder):
    // never nullptr.
    static TTabs* ReDefine(int nId, const QStringList& aPrompts, std::function<void(int)> bAction, QWidget* oWnd,
        int nOption = 1, std::optional<kit::Colour> nClrText = std::nullopt, kit::Colour nClrPane = kit::kWhite);
    ~TTabs() override;

    int Display();
    // Paints the strip now (synchronously).
    void Paint();
    void Initiate() override;
    void LButtonDown(int nRow, int nCol, int nKeyFlags = 0);
    // The width of each prompt (without "&") in the strip's font.
    void Default();
    void AddItem(const QString& cPrompt);
    void DelItem();
    // Selects tab n (out of range: the first): repaints at once, then runs
    // the tab action with it. The selected tab again does nothing.
    void SetOption(int n);
    void SetTabs(
        const QStringList& aPrompts = { QStringLiteral("&One"), QStringLiteral("&Two"), QStringLiteral("T&hree") },
        int nOption = 1);
    // The first tab whose "&" letter is nKey (compared in lower case); 0 when none.
    int GetHotPos(int nKey) const;
    // The keyboard-menu command (0xF100, Alt with a letter): selects the
    // tab of that letter and answers 0; nothing otherwise.
    std::optional<int> SysCommand(int nType, int nLoWord, int nHiWord = 0);
    // For "aPrompts" an action that edits them; nothing otherwise.
    std::function<void()> Inspect(const QString& cData);
    // A modal dialog with one prompt per line; "&Ok" makes every line,
    // trimmed, a prompt and selects the first tab.
    void EditPrompts();

    // x of tab n as drawn (1-based), counted from the first tab drawn; the
    // hit test's own columns differ.
    int tabX(int n) const;
    // The first tab drawn (1 unless the tabs are scrolled).
    int firstTab() const { return firstTab_; }
    // True when the tabs do not all fit and the arrows show.
    bool scrolls() const;
    // Moves the first tab drawn by `steps` (negative: towards tab 1),
    // within the range that keeps the strip filled.
    void scrollTabs(int steps);
    // The arrows' left columns (meaningful while scrolls()).
    int leftArrowX() const;
    int rightArrowX() const;

    static const QStringList aProperties;
    static bool lRegistered;
    QStringList aPrompts;
    QList<int> aSizes;
    int nOption = 1;
    std::function<void(int)> bAction;
    kit::Colour nClrText = 0;
    kit::Colour nClrPane = kit::kWhite;
    std::optional<kit::Colour> brush; // the background brush; none until initiated
    QString cMsg;
    bool lDesign = false;
    bool lCaptured = false;

    int TEST_paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildShortcuts();
    void clampOption();
    // Right end of tab n's drawing when tab `from` is drawn first.
    int drawnRight(int from, int n) const;
    // Last column the tabs may use: the width, less the arrows when shown.
    int tabsRight() const;
    int lastFirstTab() const;
    void ensureVisible(int n);
    void paintArrows(kit::Dc& dc);

    int firstTab_ = 1;

    QList<QShortcut*> shortcuts_;
    int paints_ = 0;
};

} // namespace ui
