// `TVMenu`: the vertical menu on the left of every collection window — a
// title band (gradient, optional bitmap, text) over a stack of items. The
// item under the mouse is highlighted; releasing the left button over an
// item runs the item's action. The windows use it as the command menu (the
// window counter as its title), as a picture pane holding a picture box, and
// as a counter bar without items.
//
// The action belongs to the item under the pointer when the button is
// RELEASED: a press selects nothing, a release beside every item or over a
// separator runs nothing, releasing over the same item again runs it again.
// The action runs last in the release handling, so an action that closes the
// window ("Salir") leaves nothing of the menu to run afterwards, and the menu
// is deleted only once the release event has returned (End()).
//
// Painting is double-buffered: the title into its own bitmap, each item into
// a bitmap of its own size, each copied to the screen in one block; the
// background is never erased, and hovering repaints only the two items
// concerned. GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"
#include "ui/tfsdi.h"
#include "ui/tz8imglist.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class TVItem;

// Hover and selection looks (`nTipoSel`).
enum VMenuLook : int {
    LookNone = 0,
    LookUnderline = 1,
    LookInset = 2,
    LookSolid = 3,
    LookXBox = 4,
    LookSolidUnderline = 5,
    LookBump = 6,
    LookEtched = 7,
    LookRaised = 8
};
// Selection fill modes (`nModeSel`); only ModeFilled draws anything.
enum VMenuMode : int {
    ModeNone = 0,
    ModeDefault = 1,
    ModeLFilled = 2,
    ModeRFilled = 3,
    ModeFilled = 4,
    ModeLFolder = 5,
    ModeRFolder = 6
};

int lookOf(const QString& cTipoSel);
int modeOf(const QString& cModeSel);

class TVMenu;

// `New`'s arguments after nTop, nLeft, nWidth, nHeight and oWnd, in their
// order, with their defaults.
struct VMenuArgs {
    std::function<void(TVMenu*)> bAction {};
    kit::Colour nClrText = kit::kWhite;
    kit::Colour nClrPane = kit::rgb(239, 243, 255);
    std::optional<QFont> oFont {};
    bool lBorder = false;
    kit::Colour nClrBorder = kit::kWhite;
    int nHItem = 0;
    QString cTextAlign {};
    QString cTipoSel {};
    int nLeftMargen = 5;
    std::optional<kit::Colour> nClrPSel {}; // default nClrPane
    double nSpeed = 1;
    QString cModeSel {};
    std::function<void(TVMenu*)> bChange {};
    std::optional<kit::Colour> nClrTSel {}; // default nClrText
    TVMenu* oAttachTo = nullptr;
    std::optional<kit::Colour> nClrTOver {}; // default nClrText
    std::optional<kit::Colour> nClrPOver {}; // default nClrPane
    std::optional<kit::Colour> nClrPOver2 {};
    std::optional<kit::Colour> nClrPSel2 {};
    bool lVGradSel = false;
    bool lMGradSel = false;
    std::optional<kit::Colour> nClrPane2 {};
    QString cWaterMark {};
};

// `SetTitle`'s arguments after the title, in their order, with their defaults.
struct VMenuTitleArgs {
    int nHeight = 22;
    std::optional<QFont> oFont {}; // default: the menu's font argument (none: the caption font)
    kit::Colour nClrText = kit::kWhite;
    kit::Colour nClrPane = kit::rgb(29, 87, 199);
    std::optional<kit::Colour> nClrPane2 {};
    int nSteps = 50;
    bool lVGrad = false;
    QString cBitmap {};
    QString cAlign {};
    QString cIcon {};
    QString cBmpUp {};
    QString cBmpDown {};
    bool lOpenClose = false;
    int nHBtn = 17;
    bool lRndSquare = false;
    bool lMirGrad = false;
    int nRadSqr = 2;
    std::optional<int> nLeftText {};
    std::optional<int> nLeftImg {};
};

class TVMenu : public QWidget, public ContainerControl {
    Q_OBJECT
public:
    using Args = VMenuArgs;
    using TitleArgs = VMenuTitleArgs;

    // `New`: edges top, left, top + nHeight, left + nWidth; in container
    // units when oWnd is a container not yet shown, in pixels otherwise.
    TVMenu(int nTop, int nLeft, int nWidth, int nHeight, QWidget* oWnd, const Args& args = {});
    static TVMenu* New(int nTop, int nLeft, int nWidth, int nHeight, QWidget* oWnd, const Args& args = {})
    {
        return new TVMenu(nTop, nLeft, nWidth, nHeight, oWnd, args);
    }
    // `Redefine`: a menu in place of control nId of a dialog (its geometry,
    // in pixels). Only the looks 1 to 5 are known here; no mirrored
    // gradient. A dialog without the control is reported as an unexpected
    // error and the menu is built, hidden, on a stand-in
    // (kit::requirePlaceholder): never nullptr.
    static TVMenu* Redefine(QWidget* oWnd, int nId, const Args& args = {});
    ~TVMenu() override;

    bool lRndSquare() const { return lxRndSquare; }
    bool _lRndSquare(bool l)
    {
        lxRndSquare = l;
        return lxRndSquare;
    }

    // After the window exists: sizes, layout, chaining.
    void Default();
    // The container shows the menu.
    void Initiate() override;
    int Display();
    // Paints the whole control now (synchronously).
    void Paint();
    void PaintTitle(kit::Dc& hDC);
    // Repaints item n alone (hovered when it is nOverOption); n < 1 nothing.
    void PaintItem(int n);
    // Ends the menu: hidden now, deleted once back in the event loop.
    void End();
    // Releases the items (with their popups, own bitmaps and child
    // dialogs), the image list's strip and the title, button, watermark and
    // background bitmaps. Run by the destruction.
    void Destroy();
    // Focus changes repaint the menu.
    void GotFocus();
    void LostFocus();

    void LButtonDown(int nRow, int nCol, int nKeyFlags = 0);
    void LButtonUp(int nRow, int nCol, int nKeyFlags = 0);
    void MouseMove(int nRow, int nCol, int nKeyFlags = 0);

    int nGetBmp(const QString& cName) const;
    int nGetLastBottom() const;
    QFont GetBold(std::optional<QFont> font = std::nullopt, bool lUnderline = false) const;
    QFont GetUnderline(std::optional<QFont> font = std::nullopt, bool lUnderline = true) const;
    // Answers 1 to the erase-background message (20): never erased.
    int HandleEvent(int nMsg, long wParam = 0, long lParam = 0);
    // −1 on the title's band rows or below the last item; else the first
    // item holding the point that is neither a group header nor a separator;
    // 0 when none.
    int GetOption(int nRow, int nCol) const;
    bool lTitle() const;
    bool lCaption() const { return lTitle(); }
    // A number: resource of that id; a text with ".": a file; another text:
    // a resource; empty: a null image.
    QImage LoadBmp(const QVariant& x) const;
    void Switch();
    void SetTitle(const QString& cTitle = {}, const TitleArgs& args = {});
    int KeyDown(int nKey, int nFlags = 0);
    void NextItem();
    void PrevItem();
    void RefreshSel(int nOld);
    void EvalAction(int nOld);
    int MouseWheel(int nKeys, int nDelta, int nX, int nY);
    void ResizeItems();
    kit::Rect GetaBtn();
    void SetAttach(TVMenu* oMenu);
    void AdjustAttach();
    void ShowToolTip();
    void ResetColorsTxt();
    void ResetColorsPane();
    void SetTitleAlign(const QString& cAlign);
    void SetHTitle(int nHeight);
    void MakeFondo();
    void WaterMark();

    // The module's own gradient: passes its arguments to Z8DEGRADA.
    static void DEGRADASO(
        kit::Dc& hDC, const kit::Rect& aRect, kit::Colour nClrFrom, kit::Colour nClrTo, bool lVertical);

    // The menu has its window (it was initiated, or made on a shown parent).
    bool hasWindow() const { return hasWindow_; }
    // The item font: the menu's font, or the program font.
    QFont itemFont() const;
    // The title font for a single-line title text that has `available`
    // pixels: the title font, or when the text would be cut off a condensed
    // or smaller copy of it (not below 9 pixels) that holds it.
    QFont titleFontFor(const QString& text, int available) const;
    // The colour of the parent's background.
    kit::Colour parentPane() const;
    TVItem* item(int n) const
    {
        return (n >= 1 && n <= static_cast<int>(aItems.size())) ? aItems[n - 1].get() : nullptr;
    }
    int itemCount() const { return static_cast<int>(aItems.size()); }
    // The width the menu needs to show every item's caption whole.
    int nNeededWidth() const;

    // For tests: how often item n was painted, and the title.
    int TEST_itemPaints(int n) const;
    int TEST_titlePaints() const { return titlePaints_; }

    // Members, under the names the program's modules use.
    static bool lRegistered;
    QStringList aBmps;
    kit::Rect aBtn;
    std::vector<std::unique_ptr<TVItem>> aItems;
    std::function<void(TVMenu*)> bAction;
    std::function<void(TVMenu*)> bChange;
    QString cWaterMark;
    QString cTitle;
    QImage hBmpDown, hBmpUp;
    QIcon hIconTitle;
    QImage hImageTitle;
    QImage hFondo;
    QImage hWater;
    bool lBorder = false;
    bool lInsetSel = false;
    bool lOpenClose = false;
    bool lOpened = true;
    bool lxRndSquare = false;
    bool lVGrad = false;
    bool lMirGrad = false;
    bool lVGradSel = false, lMGradSel = false;
    bool lGetThemes = false;
    bool lMain = false;
    kit::Colour nClrBorder = kit::kWhite;
    std::optional<kit::Colour> nClrBox;
    std::optional<kit::Colour> nClrCaption;
    kit::Colour nClrPOver = 0;
    std::optional<kit::Colour> nClrPOver2;
    kit::Colour nClrPSel = 0;
    std::optional<kit::Colour> nClrPSel2;
    std::optional<kit::Colour> nClrPT2;
    kit::Colour nClrPaneT = 0;
    std::optional<kit::Colour> nClrPane2;
    kit::Colour nClrTOver = 0;
    kit::Colour nClrTSel = 0;
    kit::Colour nClrTextT = 0;
    int nHBig = 0;
    int nHBtn = 17;
    int nHImage = 0;
    int nHItem = 0;
    int nHSmall = 0;
    int nHTitle = 0;
    int nHTitleAux = 0;
    int nImageAlign = 0;
    int nLeftMargen = 5;
    std::optional<int> nLeftTText, nLeftTImg;
    int nMCol = 0, nMRow = 0;
    int nMargen = 0;
    int nMargenGroup = 20;
    int nModeSel = ModeDefault;
    int nOption = 0;
    int nOverOption = 0;
    double nSpeed = 0.01;
    int nSteps = 50;
    unsigned nTextAlign = 36;
    unsigned nTAlign = 36;
    int nTipoSel = LookNone;
    int nWBig = 0;
    int nWImage = 0;
    int nWSmall = 0;
    std::optional<QFont> oFontTitle;
    TZ8ImgList oImageList;
    QPointer<TVMenu> oAttach, oRef, oAux;
    int nDifH = 0;
    int nRadSqr = 2;
    // The kit control's own.
    kit::Colour nClrText = kit::kWhite;
    kit::Colour nClrPane = kit::rgb(239, 243, 255);
    std::optional<QFont> oFont;
    QString cToolTip = QStringLiteral("Vmenu"); // keeps the tooltip handling on; never shown
    bool lCaptured = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TVItem;
    void paintInto(QPainter& painter, const QRegion& region);
    QRect itemRect(int n) const;
    void leaveMenu();

    bool hasWindow_ = false;
    bool ending_ = false;
    int titlePaints_ = 0;
    std::vector<int> itemPaints_;
};

} // namespace ui
