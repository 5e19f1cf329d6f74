// Sizing and painting of side-menu items (see tvitem.h).
#include "ui/tvitem.h"

#include "platform/kit/dialog.h"
#include "shell/brwconfig.h"
#include "ui/drawhelpers.h"
#include "ui/tvmenu.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

namespace ui {

#include <QFontMetrics>

using namespace kit;

// Builds, measures and paints the items of a side menu, taking most colours, fonts, margins and
// images from the parent TVMenu. New copies the arguments, turns the alignment and separator names
// into codes (textFormatOf gives the draw-text format, with a default for any unknown name), loads
// the image and measures the height. It then appends the item below the previous one. Paint draws,
// in order, the background, the selection or hover look, an image at the left or right, the
// caption, a separator and a popup arrow. nCalcSize and nNeededWidth follow Paint's layout to size
// the item, and an optional embedded dialog is shown on the first paint after SetDialog.
unsigned textFormatOf(const QString& cAlign)
{
    if (cAlign == u"CENTER")
        return 37;
    if (cAlign == u"RIGHT")
        return 38;
    if (cAlign == u"MULTILINE")
        return 20;
    return 36;
}

namespace {

// Equals what textFormatOf gives for MULTILINE; Paint uses it to put images at row 0 beside
// multi-line captions.
constexpr unsigned kMultiline = 20;
// Width kept free at the right of an item with a popup for its arrow. It is taken off both the
// measuring width and the caption box.
constexpr int kPopupRoom = 14;

// Any other name gives 0. Paint draws lines only for 2, 3 and 4, but code 1 still counts as a
// separator: it gets no hover look and a needed width of 0.
int separatorOf(const QString& s)
{
    if (s == u"SEPARADOR")
        return 1;
    if (s == u"LINE")
        return 2;
    if (s == u"INSET")
        return 3;
    if (s == u"DOTDOT")
        return 4;
    return 0;
}

// Any other name gives 0. Paint only tells 0, meaning at the left, from nonzero, meaning at the
// right.
int imageAlignOf(const QString& s)
{
    if (s == u"IMAGECENTER")
        return 1;
    if (s == u"IMAGERIGHT")
        return 2;
    return 0;
}

// Keeps a child dialog open whatever key or button would close it.
class KeepOpen : public QObject {
public:
    using QObject::QObject;
    // Swallows Escape key presses and ignores every close event; all other events pass through.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return true;
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        return false;
    }
};

// A gradient through the items' band routine, mirrored when asked: the first
// half from the first colour to the second, the second half back.
void itemGradient(Dc& dc, const Rect& r, Colour from, Colour to, bool vertical, bool mirrored)
{
    if (!mirrored) {
        DEGRADASO(dc, r, from, to, vertical);
        return;
    }
    if (vertical) {
        // For example, with a height of 40 the first band covers top to top + 20 going from → to,
        // and the second goes back to → from.
        const int mid = r.top + r.height() / 2;
        DEGRADASO(dc, { r.top, r.left, mid, r.right }, from, to, true);
        DEGRADASO(dc, { mid, r.left, r.bottom, r.right }, to, from, true);
    } else {
        const int mid = r.left + r.width() / 2;
        DEGRADASO(dc, { r.top, r.left, r.bottom, mid }, from, to, false);
        DEGRADASO(dc, { r.top, mid, r.bottom, r.right }, to, from, false);
    }
}

} // namespace

// The menu must not be null, because its fields are read throughout. SetImage runs before
// nCalcSize so the image's height counts. A given nHeight then overrides the measured height and
// sets lFixHeight, which makes later nCalcSize calls return it unchanged.
TVItem* TVItem::New(TVMenu* menu, const Args& a)
{
    auto* item = new TVItem;
    item->oParent = menu;
    item->nClrText = a.nClrText;
    item->nClrPane = a.nClrPane;
    item->nClrPane2 = a.nClrPane2;
    item->lVGrad = a.lVGrad;
    item->lMirGrad = a.lMirGrad;
    item->nSteps = a.nSteps;
    item->cCaption = a.cCaption;
    item->nLeftImg = a.nLeftImg;
    item->bAction = a.bAction;
    item->oPopup = a.oPopup;
    item->nClrPSel = a.nClrPSel;
    item->nClrPSel2 = a.nClrPSel2;
    item->nClrTSel = a.nClrTSel;
    item->nColorSep = a.nColorSep;
    item->cToolTip = a.cToolTip;
    item->lIcon = a.lIcon;
    item->nTextAlign = textFormatOf(a.cTextAlign);
    item->nImgAlign = imageAlignOf(a.cImgAlign);
    item->nSeparator = separatorOf(a.cSeparator);
    item->nLString = a.nLString;
    item->nTString = a.nTString;
    item->nWString = a.nWString;
    item->bWhen = a.bWhen;
    item->lUnder = a.lUnder;
    item->SetImage(a.cImage, a.lIcon);
    item->lGroup = a.lGroup;
    item->nCalcSize();
    if (a.nHeight) {
        item->lFixHeight = true;
        item->aSize[1] = *a.nHeight;
    }
    // Placed under the previous item (the menu lays all of them out again
    // when it gets its window).
    if (menu->aItems.empty())
        item->aPos[0] = menu->lTitle() ? menu->nHTitle + 1 : 0;
    else
        item->aPos[0] = menu->aItems.back()->nTop() + menu->aItems.back()->nHeight();
    // The left is always 0. Under a title 20 pixels high the first item's top is 21; later items
    // start at the previous top plus its height.
    item->aPos[1] = 0;
    // The paint counter is pushed alongside, so itemPaints_ stays index-for-index with aItems.
    menu->aItems.emplace_back(item);
    menu->itemPaints_.push_back(0);
    if (menu->hasWindow())
        menu->update();
    return item;
}

// Deletes the embedded dialog if it still exists; a null pointer here deletes nothing.
TVItem::~TVItem() { delete oDlgChild.data(); }

// One pixel in when the menu has a border.
int TVItem::nLeft() const { return aPos[1] + (oParent && oParent->lBorder ? 1 : 0); }

// Menu width less 2 pixels for a border; without a parent, the stored width.
int TVItem::nWidth() const { return oParent ? oParent->width() - (oParent->lBorder ? 2 : 0) : aSize[0]; }

// True only for the item at the menu's selected position.
bool TVItem::lOption() const { return oParent && oParent->item(oParent->nOption) == this; }

int TVItem::nCalcSize()
{
    // Fixed-height items, and items whose menu has no window yet, return the stored height
    // unchanged.
    if (lFixHeight || !oParent->hasWindow())
        return aSize[1];
    const int width = oParent->width() - (oPopup ? kPopupRoom : 0);
    const bool hasImage = nImage > 0;
    int left = nLString ? nLString : oParent->nLeftMargen;
    if (hasImage)
        left += oParent->nMargen;
    QFont font = oParent->itemFont();
    if (lSetBold)
        font = CREAFBOLD(font);
    // This overwrites nTextAlign with textFormatOf's default format, so a group item also paints
    // with it.
    if (lGroup)
        nTextAlign = 36;
    // The caption is measured by drawText in calculate mode on a 1×1 scratch image. The box runs
    // from the left margin, plus the image margin, to the menu width less the popup room.
    QImage scratch = makeBitmap(1, 1);
    Dc dc(scratch);
    dc.setFont(font);
    Rect r { 0, left, 0, width };
    nHString = cCaption.isEmpty() ? 0 : dc.drawText(cCaption, r, nTextAlign | dt::CalcRect);
    // Height is the largest of text, item minimum and image. For example, text 13, nHItem 18 and
    // image 24 give 24.
    int height = std::max(nHString, oParent->nHItem);
    if (hasImage)
        height = std::max(height, oParent->oImageList.nHeight(nImage));
    aSize[0] = width;
    aSize[1] = height;
    return height;
}

int TVItem::nNeededWidth() const
{
    if (cCaption.isEmpty() || nSeparator != 0)
        return 0;
    // As Paint lays the caption out: the left margin, the image at the left
    // or the right, the arrow of a popup, and a few pixels after the text.
    constexpr int kAfterText = 6;
    // Example: left margin 4, image margin 22, a popup and a 60-pixel caption give 4 + 22 + 14 +
    // 60 + 6 = 106.
    int width = nLString ? nLString : oParent->nLeftMargen;
    if (nImage > 0)
        width += oParent->nMargen;
    else if (!hBmp.isNull())
        width += nImgAlign == 0 ? 0 : hBmp.width() + 6;
    if (oPopup)
        width += kPopupRoom;
    QFont font = oParent->itemFont();
    if (lSetBold || lGroup || lUnder)
        font = CREAFBOLD(font); // the widest of the looks the caption takes
    return width + QFontMetrics(font).horizontalAdvance(cCaption) + kAfterText;
}

void TVItem::Paint(Dc& hDC, bool lOver)
{
    TVMenu* menu = oParent;
    // Re-evaluates the enabling condition without queuing a repaint, since painting is already
    // under way.
    if (bWhen)
        EvalWhen(true);
    // The embedded dialog is shown and placed on the first paint after SetDialog.
    if (oDlgChild && !lDlgAct)
        ActDlg();

    // Font.
    const QFont base = menu->itemFont();
    // Priority: the item's underline wins over bold, bold over the hover underline, and groups not
    // otherwise styled are bold.
    QFont font = base;
    const bool separator = nSeparator != 0;
    if (lUnder && !lGroup)
        font = CREAFUNDER(base);
    else if (lSetBold)
        font = CREAFBOLD(base);
    else if (lOver && !lGroup && (menu->nTipoSel == LookUnderline || menu->nTipoSel == LookSolidUnderline))
        font = CREAFUNDER(base);
    else if (lGroup)
        font = CREAFBOLD(base);
    const QFont oldFont = hDC.setFont(font);

    const int height = nHeight();
    const int width = nWidth();
    // The rectangle is in item coordinates. A menu backdrop is sampled from this item's own rows,
    // nTop to nTop + height, so consecutive items tile it; a second pane colour instead selects a
    // gradient.
    const Rect rect { 0, 0, height, width };

    // Background.
    if (nClrPane2)
        itemGradient(hDC, rect, nClrPane.value_or(menu->nClrPane), *nClrPane2, lVGrad, lMirGrad);
    else if (!menu->hFondo.isNull())
        hDC.drawImage(rect, menu->hFondo, { nTop(), 0, nTop() + height, width });
    else
        FILLSOLIDRECT(hDC, rect, nClrPane.value_or(menu->nClrPane));

    const bool selected = lOption();
    // Groups and separators never get the selection fill or the hover look. In filled mode the
    // selected item's fill goes down first, and the hover look draws over it.
    if (!lGroup && !separator) {
        if (menu->nModeSel == ModeFilled && selected)
            PaintFondo(hDC, rect, lOver);
        if (lOver)
            PaintSel(hDC, rect, lOver);
    }

    // Text colour.
    Colour text = nClrText.value_or(menu->nClrText);
    // With a solid look, a hovered item uses the menu's hover text colour and a selected one its
    // own or the menu's selected colour. With other looks both fall back to the menu's text
    // colour, ignoring the item's own.
    const bool solid = menu->nTipoSel == LookSolid || menu->nTipoSel == LookSolidUnderline;
    if ((selected || lOver) && solid)
        text = lOver ? menu->nClrTOver : nClrTSel.value_or(menu->nClrTSel);
    else if (selected || lOver)
        text = menu->nClrText;
    const Colour oldText = hDC.setTextColour(text);

    // leftX and rightX bound the caption. A left list image pushes leftX by the menu's image
    // margin; a right image pulls rightX in.
    int leftX = nLString ? nLString : menu->nLeftMargen;
    int rightX = width;

    // Image.
    if (nImgAlign == 0) {
        if (nImage > 0) {
            const int imgH = menu->oImageList.nHeight(nImage);
            // Centred but at least row 1: a height of 30 with a 16-pixel image gives top 7.
            const int top = nTextAlign == kMultiline ? 0 : std::max(height / 2 - imgH / 2, 1);
            menu->oImageList.Draw(hDC, nImage, top, nLeftImg.value_or(leftX), lDisable);
            leftX += menu->nMargen;
        } else if (!hBmp.isNull()) {
            const int top = nTextAlign == kMultiline ? 0 : std::max(height / 2 - hBmp.height() / 2, 1);
            if (lDisable)
                DRAWSTATE(hDC, std::nullopt, hBmp, nLeftImg.value_or(leftX), top, 0, 0, 4 + 32);
            else
                hDC.drawMasked(nLeftImg.value_or(leftX), top, hBmp);
        }
    } else if (nImage > 0) {
        const int top = height / 2 - menu->oImageList.nHSize / 2;
        rightX -= menu->nMargen;
        menu->oImageList.Draw(hDC, nImage, top, nLeftImg.value_or(rightX), lDisable);
    } else if (!hBmp.isNull()) {
        // An own bitmap at the right: drawn inside the right margin.
        const int top = height / 2 - hBmp.height() / 2;
        // A 16-pixel bitmap pulls rightX in by 22, leaving 6 pixels before the caption, the same
        // allowance nNeededWidth adds.
        rightX -= hBmp.width() + 6;
        if (lDisable)
            DRAWSTATE(hDC, std::nullopt, hBmp, nLeftImg.value_or(rightX), top, 0, 0, 4 + 32);
        else
            hDC.drawMasked(nLeftImg.value_or(rightX), top, hBmp);
    }

    // Caption.
    if (!cCaption.isEmpty()) {
        // nTString shifts the caption box vertically without changing its height.
        const int shift = nTString.value_or(0);
        const Rect box { shift, leftX, height + shift, rightX - (oPopup ? kPopupRoom : 0) };
        // A disabled caption is drawn twice: in white one pixel up and left, then in light grey in
        // place.
        if (lDisable) {
            hDC.setTextColour(kWhite);
            hDC.drawText(cCaption, Rect { box.top - 1, box.left - 1, box.bottom - 1, box.right - 1 }, nTextAlign);
            hDC.setTextColour(rgb(192, 192, 192));
            hDC.drawText(cCaption, box, nTextAlign);
        } else {
            hDC.drawText(cCaption, box, nTextAlign);
        }
    }

    // Separators.
    const int half = height / 2;
    switch (nSeparator) {
    case 2: {
        const auto pen = hDC.setPen(nColorSep);
        // Starts 3 pixels left of the caption's left edge, along the item's middle row.
        hDC.line(leftX - 3, half, rightX, half);
        hDC.setPen(pen);
        break;
    }
    case 3: {
        // Both halves truncated: a 15-pixel line gives the empty rectangle
        // from row 7 to row 7, whose bottom edge is row 6.
        const double h2 = height / 2.0;
        DRAWEDGE(hDC, { static_cast<int>(h2), leftX, static_cast<int>(height - h2), width - 5 }, edge::RaisedInner,
            bf::Bottom);
        break;
    }
    case 4: {
        const auto pen = hDC.setPen(nColorSep, PenStyle::Dot);
        hDC.line(leftX, half, rightX, half);
        hDC.setPen(pen);
        break;
    }
    default:
        break;
    }

    hDC.setTextColour(oldText);
    hDC.setFont(oldFont);
    // The arrow uses the item's own text colour or black, not the hover or selection colour chosen
    // above.
    if (oPopup)
        ArrowPopup(hDC, rect, nClrText.value_or(kBlack));
}

// Draws the look chosen by the menu's nTipoSel, using hover colours when lOver and selection
// colours otherwise. Looks not listed draw nothing here; for the underline look, the effect is the
// font Paint chooses.
void TVItem::PaintSel(Dc& hDC, const Rect& r, bool lOver)
{
    const TVMenu* menu = oParent;
    const Colour first = lOver ? menu->nClrPOver : menu->nClrPSel;
    const std::optional<Colour> second = lOver ? menu->nClrPOver2 : menu->nClrPSel2;
    switch (menu->nTipoSel) {
    case LookSolid:
    case LookSolidUnderline:
        if (second)
            itemGradient(hDC, r, first, *second, lVGrad, lMirGrad);
        else
            FILLSOLIDRECT(hDC, r, first);
        break;
    case LookXBox: {
        // A rounded outline over no fill, a white frame just inside it.
        ROUNDBOX(&hDC.painter(), r.left + 1, r.top, r.right - 1, r.bottom, 2, 2, static_cast<int>(rgb(125, 162, 206)));
        BOXEX(hDC, { r.top + 1, r.left + 2, r.bottom - 1, r.right - 2 }, kWhite);
        break;
    }
    case LookInset:
        DRAWEDGE(hDC, { r.top, r.left + 1, r.bottom, r.right - 1 }, edge::RaisedInner, bf::Rect);
        break;
    default:
        break;
    }
}

void TVItem::PaintFondo(Dc& hDC, const Rect& r, bool lOver)
{
    const TVMenu* menu = oParent;
    // Does nothing outside filled mode. The gradient direction comes from the menu's selection
    // settings, not the item's.
    if (menu->nModeSel != ModeFilled)
        return;
    const Colour first = lOver ? menu->nClrPOver : menu->nClrPSel;
    const std::optional<Colour> second = lOver ? menu->nClrPOver2 : menu->nClrPSel2;
    if (second)
        itemGradient(hDC, r, first, *second, menu->lVGradSel, menu->lMGradSel);
    else
        FILLSOLIDRECT(hDC, r, first);
}

void TVItem::ArrowPopup(Dc& hDC, const Rect& r, Colour nColor)
{
    const int mid = r.top + r.height() / 2;
    const auto pen = hDC.setPen(nColor);
    const auto brush = hDC.setBrush(nColor);
    // A 6-pixel-high triangle. It points right with its base 12 pixels in from the right edge, or,
    // with lLPopup, points left at fixed columns 12 to 15; the pen and brush are restored
    // afterwards.
    if (lLPopup)
        hDC.polygon({ { 15, mid - 3 }, { 15, mid + 3 }, { 12, mid } });
    else {
        const int x = r.right - 12;
        hDC.polygon({ { x, mid - 3 }, { x, mid + 3 }, { x + 3, mid } });
    }
    hDC.setBrush(brush);
    hDC.setPen(pen);
}

bool TVItem::SetBold(bool l)
{
    lSetBold = l;
    // Bold changes the text height, so every item is resized before the repaint.
    oParent->ResizeItems();
    oParent->update();
    return lSetBold;
}

void TVItem::SetImage(const QString& xImage, bool icon)
{
    // An empty name changes nothing.
    if (xImage.isEmpty())
        return;
    // A name containing ".ico" anywhere, in any case, is loaded as an icon.
    const bool asIcon = icon || xImage.contains(QStringLiteral(".ico"), Qt::CaseInsensitive);
    nImage = oParent->oImageList.Add(xImage, asIcon);
    // A successful add sets the margin shared by the whole menu, so the image added last sets it
    // for all items.
    if (nImage > 0)
        oParent->nMargen = oParent->oImageList.nWidth(nImage) + 6;
}

void TVItem::SetImage(TVItem* other)
{
    if (!other)
        return;
    nImage = other->nImage;
    // For 0 or -1, values for which Paint draws no list image, the other item's bitmap and its
    // size are shared and lReused is set. Otherwise the list index is shared and the menu margin
    // updated.
    if (nImage == 0 || nImage == -1) {
        hBmp = other->hBmp;
        nWBmp = other->nWBmp;
        nHBmp = other->nHBmp;
        lReused = true;
    } else {
        oParent->nMargen = oParent->oImageList.nWidth(nImage) + 6;
    }
}

bool TVItem::EvalWhen(bool lNoRefresh)
{
    // Without a condition the item is enabled and the result is true. With one, the result is the
    // new lDisable, and a repaint is queued only when the state changed and lNoRefresh is false.
    if (!bWhen) {
        lDisable = false;
        return true;
    }
    const bool before = lDisable;
    lDisable = !bWhen(this);
    if (before != lDisable && !lNoRefresh)
        oParent->update();
    return lDisable;
}

void TVItem::SetDialog(const QString& cResName)
{
    // Any previous dialog is deleted first.
    delete oDlgChild.data();
    auto* dlg = new kit::TDialog(cResName, oParent);
    // Made a plain non-modal child in the item's pane colour. Its validation always refuses, and
    // the filter blocks Escape and closing, so it lasts until replaced or until the item is
    // destroyed.
    dlg->setWindowFlags(Qt::Widget);
    dlg->setModal(false);
    dlg->setAutoFillBackground(true);
    QPalette pal = dlg->palette();
    pal.setColor(QPalette::Window, toQColor(nClrPane.value_or(oParent->nClrPane)));
    dlg->setPalette(pal);
    dlg->setValid([] { return false; });
    dlg->installEventFilter(new KeepOpen(dlg));
    oDlgChild = dlg;
    lDlgAct = false;
}

void TVItem::ActDlg()
{
    if (!oDlgChild)
        return;
    // Shown first (a dialog places itself when shown), then moved into the item.
    oDlgChild->show();
    oDlgChild->move(0, nTop());
    // Marked so that Paint does not show and move it again.
    lDlgAct = true;
}

} // namespace ui
