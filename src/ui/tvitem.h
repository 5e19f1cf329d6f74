// `TVItem`: one entry of a side menu — a command with a caption, a small
// image and an action, or a separator (a blank band, a line, an engraved
// inset line, a dotted line). An item adds itself to its menu when it is
// made, computes its own size and paints itself into the bitmap the menu
// hands it, plain or hovered; the menu owns hit testing, clicks and images.
//
// The windows make three shapes: an action item (caption, a 16 × 16 "16_"
// bitmap, left margin 10, an action: 22 pixels high with the program font,
// image at x = 10, y = 3, caption from x = 32), a "SEPARADOR" band of fixed
// height and an "INSET" line 15 high.
// GUI thread only; an item lives as long as its menu.
#pragma once

#include "platform/kit/drawdc.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QMenu;

namespace kit {
class TDialog;
}

namespace ui {

class TVMenu;

// Text formats (Windows text flags) by name: "CENTER" 37, "RIGHT" 38,
// "MULTILINE" 20, anything else 36.
unsigned textFormatOf(const QString& cAlign);

class TVItem;

// `New`'s arguments after the menu, in their order, with their defaults
// (the fourth, which nothing reads, is left out).
struct VItemArgs {
    QString cCaption {};
    QString cImage {};
    bool lGroup = false;
    std::optional<kit::Colour> nClrText {};
    std::optional<kit::Colour> nClrPane {};
    QString cTextAlign {};
    QString cImgAlign {};
    std::optional<int> nHeight {};
    int nLString = 0;
    QString cSeparator {};
    int nWString = 0;
    bool lUnder = false;
    std::optional<int> nLeftImg {};
    std::optional<kit::Colour> nClrPane2 {};
    bool lVGrad = false;
    std::function<void(TVMenu*)> bAction {};
    QMenu* oPopup = nullptr;
    std::optional<kit::Colour> nClrPSel {};
    std::optional<kit::Colour> nClrTSel {};
    bool lMirGrad = false;
    int nSteps = 50;
    QString cToolTip {};
    kit::Colour nColorSep = 0;
    bool lIcon = false;
    std::optional<int> nTString {};
    std::function<bool(TVItem*)> bWhen {};
    std::optional<kit::Colour> nClrPSel2 {};
};

class TVItem {
public:
    using Args = VItemArgs;

    // Makes the item and appends it to the menu, which owns it.
    static TVItem* New(TVMenu* oParent, const Args& args = {});
    ~TVItem();
    TVItem(const TVItem&) = delete;
    TVItem& operator=(const TVItem&) = delete;

    // Geometry in the menu (pixels).
    int nTop() const { return aPos[0]; }
    int nLeft() const;
    int nBottom() const { return nTop() + nHeight(); }
    int nRight() const { return aPos[1] + nWidth(); }
    int nHeight() const { return aSize[1]; }
    int nWidth() const;
    // {nTop, nLeft, nBottom, nRight}: left and top inside, right and bottom outside.
    kit::Rect xGetRect() const { return { nTop(), nLeft(), nBottom(), nRight() }; }

    // Sizes the item and returns its height (nothing while the menu has no window).
    int nCalcSize();
    // The width the item needs to show its caption whole on one line (0 for
    // an item without a caption).
    int nNeededWidth() const;
    // Paints the item at (0, 0) of hDC, hovered when lOver.
    void Paint(kit::Dc& hDC, bool lOver);
    void PaintSel(kit::Dc& hDC, const kit::Rect& aRect, bool lOver);
    void PaintFondo(kit::Dc& hDC, const kit::Rect& aRect, bool lOver);
    void ArrowPopup(kit::Dc& hDC, const kit::Rect& aRect, kit::Colour nColor);
    // The item is the menu's selected item.
    bool lOption() const;
    // Bold text on or off; the menu lays its items out again. Returns lSetBold.
    bool SetBold(bool l = true);
    // The image by name (added to the menu's image list), or taken over from
    // another item.
    void SetImage(const QString& xImage, bool lIcon = false);
    void SetImage(TVItem* xImage);
    // Without a condition: enabled, returns true. With one: lDisable = not
    // bWhen(item), repainting the menu when that changed (unless
    // lNoRefresh); returns lDisable.
    bool EvalWhen(bool lNoRefresh = false);
    // A dialog from a template shown inside the item.
    void SetDialog(const QString& cResName);
    void ActDlg();

    // Members, under the names the program's modules use.
    TVMenu* oParent = nullptr;
    int aPos[2] = { 0, 0 }; // {top, left}
    int aSize[2] = { 0, 0 }; // {width, height}
    std::function<void(TVMenu*)> bAction;
    std::function<bool(TVItem*)> bWhen;
    QString cCaption;
    QString cToolTip;
    QImage hBmp;
    bool lDisable = false;
    bool lFixHeight = false;
    bool lGroup = false;
    bool lIcon = false;
    bool lLPopup = false;
    bool lMirGrad = false;
    bool lReused = false;
    bool lSetBold = false;
    bool lUnder = false;
    bool lVGrad = false;
    std::optional<kit::Colour> nClrPSel, nClrPSel2;
    std::optional<kit::Colour> nClrPane, nClrPane2;
    std::optional<kit::Colour> nClrTSel;
    std::optional<kit::Colour> nClrText;
    kit::Colour nColorSep = 0;
    int nHBmp = 0;
    int nHString = 0;
    int nImage = -1;
    int nImageOver = -1;
    int nImgAlign = 0;
    int nLString = 0;
    std::optional<int> nLeftImg;
    int nSeparator = 0; // 0 none, 1 "SEPARADOR", 2 "LINE", 3 "INSET", 4 "DOTDOT"
    int nSteps = 50;
    std::optional<int> nTString;
    unsigned nTextAlign = 36;
    int nWBmp = 0;
    int nWString = 0;
    QPointer<QMenu> oPopup;
    QPointer<kit::TDialog> oDlgChild;
    bool lDlgAct = false;

private:
    TVItem() = default;
    friend class TVMenu;
};

} // namespace ui
