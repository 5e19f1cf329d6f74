// The side menu's layout, painting, hover and click handling (see tvmenu.h).
#include "ui/tvmenu.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/mainwindow.h"
#include "ui/appslots.h"
#include "ui/drawhelpers.h"
#include "ui/tvitem.h"

#include <QCursor>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

using namespace kit;

// Set by each constructor and never cleared here.
bool TVMenu::lRegistered = false;

// Exact, case-sensitive match of the look name, so "inset" or an empty text gives LookNone, the
// same as any unknown name.
int lookOf(const QString& s)
{
    if (s == u"UNDERLINE")
        return LookUnderline;
    if (s == u"INSET")
        return LookInset;
    if (s == u"SOLID")
        return LookSolid;
    if (s == u"XBOX")
        return LookXBox;
    if (s == u"SOLIDUNDERLINE")
        return LookSolidUnderline;
    if (s == u"BUMP")
        return LookBump;
    if (s == u"ETCHED")
        return LookEtched;
    if (s == u"RAISED")
        return LookRaised;
    return LookNone;
}

// Unknown or empty names give ModeDefault (1), not ModeNone; only the exact text "NONE" gives 0.
int modeOf(const QString& s)
{
    if (s == u"NONE")
        return ModeNone;
    if (s == u"LFILLED")
        return ModeLFilled;
    if (s == u"RFILLED")
        return ModeRFilled;
    if (s == u"FILLED")
        return ModeFilled;
    if (s == u"LFOLDER")
        return ModeLFolder;
    if (s == u"RFOLDER")
        return ModeRFolder;
    return ModeDefault;
}

namespace {

// Picks the parent in order: the given widget, else the default parent, else the main window. A
// kit::TWindow is swapped for its client area so the menu is placed inside it and not on the
// frame.
QWidget* parentFor(QWidget* oWnd)
{
    if (!oWnd)
        oWnd = TFsdi::defaultParent();
    if (!oWnd)
        oWnd = appslots::mainWindow();
    if (auto* main = qobject_cast<kit::TWindow*>(oWnd))
        return main->client();
    return oWnd;
}

// Same value that textFormatOf returns for "MULTILINE"; the title paints word-wrapped only when
// nTAlign equals it.
constexpr unsigned kMultiline = 20;
// Floor for titleFontFor's shrinking: a title is never drawn below 9 pixels, even if it is then
// cut off.
constexpr int kSmallestTitlePixels = 9;

} // namespace

TVMenu::TVMenu(int nTop, int nLeft, int nWidth, int nHeight, QWidget* oWnd, const Args& a)
    : QWidget(parentFor(oWnd))
{
    // Every menu made marks the class as registered.
    lRegistered = true;
    // An empty action is replaced by one that does nothing, so EvalAction's last branch calls it
    // when an item has neither popup nor action.
    bAction = a.bAction ? a.bAction : [](TVMenu*) {};
    nClrText = a.nClrText;
    nClrPane = a.nClrPane;
    oFont = a.oFont;
    lBorder = a.lBorder;
    nClrBorder = a.nClrBorder;
    nHItem = a.nHItem;
    nTextAlign = textFormatOf(a.cTextAlign);
    // The title alignment starts as the items' alignment until SetTitle's SetTitleAlign replaces
    // it.
    nTAlign = nTextAlign;
    nTipoSel = lookOf(a.cTipoSel);
    nLeftMargen = a.nLeftMargen;
    // Each unset selection or hover colour falls back to the pane or text colour, so an unset look
    // paints like the plain item.
    nClrPSel = a.nClrPSel.value_or(nClrPane);
    // Given in hundredths: the default 1 becomes 0.01.
    nSpeed = a.nSpeed / 100.0;
    nModeSel = modeOf(a.cModeSel);
    bChange = a.bChange;
    nClrTSel = a.nClrTSel.value_or(nClrText);
    nClrTOver = a.nClrTOver.value_or(nClrText);
    nClrPOver = a.nClrPOver.value_or(nClrPane);
    nClrPOver2 = a.nClrPOver2;
    nClrPSel2 = a.nClrPSel2;
    lVGradSel = a.lVGradSel;
    lMGradSel = a.lMGradSel;
    nClrPane2 = a.nClrPane2;
    cWaterMark = a.cWaterMark;
    // nClrPT2 is engaged here, so before SetTitle a title band takes the gradient branch, from
    // nClrPane to the same colour.
    nClrPT2 = nClrPane;
    nClrPaneT = nClrPane;
    nClrTextT = nClrText;
    oFontTitle = oFont;

    // Without tracking, move events would only arrive while a button is held, and hovering would
    // not highlight.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    if (oFont)
        setFont(*oFont);

    // Edges in {top, left, bottom, right} order: a menu at (10, 0) sized 200 × 300 gets {10, 0,
    // 310, 200}.
    const UnitEdges edges { double(nTop), double(nLeft), double(nTop + nHeight), double(nLeft + nWidth) };
    // A container not yet shown adopts the menu and later calls Initiate; otherwise the menu is
    // placed at once and must size itself now.
    const bool adopted = TFsdi::placeControl(parentWidget(), this, edges);
    if (!adopted) {
        // The parent has its window: so does the menu, at once.
        hasWindow_ = true;
        show();
        Default();
    }
    // Chaining needs the window's real geometry, so without a shown window the menu to attach is
    // kept in oAux until Default runs.
    if (a.oAttachTo) {
        if (isVisible() && hasWindow_)
            a.oAttachTo->SetAttach(this);
        else
            oAux = a.oAttachTo;
    }
}

TVMenu* TVMenu::Redefine(QWidget* oWnd, int nId, const Args& args)
{
    // A template without the placeholder is reported as an unexpected error;
    // the menu is then built on a hidden stand-in.
    QWidget* placeholder = kit::requirePlaceholder(oWnd, nId);
    const QRect g = placeholder->geometry();
    // The menu gets the placeholder's position but a width and height one less than the
    // placeholder's.
    auto* menu = new TVMenu(g.y(), g.x(), g.width() - 1, g.height() - 1, placeholder->parentWidget(), args);
    // Looks 6 to 8 (bump, etched, raised) become LookNone here.
    if (menu->nTipoSel > LookSolidUnderline)
        menu->nTipoSel = LookNone;
    menu->lMirGrad = false;
    // The menu takes the placeholder's name, so lookups by object name find it in the
    // placeholder's place.
    menu->setObjectName(placeholder->objectName());
    placeholder->hide();
    // Deferred deletion, so the placeholder's geometry and parent stay valid for the rest of this
    // event.
    placeholder->deleteLater();
    return menu;
}

TVMenu::~TVMenu() { Destroy(); }

void TVMenu::Destroy()
{
    // Items first: their child dialogs go with them (ended even though they
    // refuse to close), and their popups, which the menu's owner parented.
    for (auto& it : aItems)
        if (it->oPopup)
            it->oPopup->deleteLater();
    // The unique_ptrs delete each item here; the paint counters are emptied with them so their
    // indexes stay in step.
    aItems.clear();
    itemPaints_.clear();
    oImageList.End();
    hImageTitle = QImage();
    hIconTitle = QIcon();
    hBmpUp = hBmpDown = QImage();
    hWater = hFondo = QImage();
}

void TVMenu::Default()
{
    // The current size is the open size; the closed size keeps only the title band plus the border
    // row, e.g. a 22-pixel title with a border gives 23.
    nHBig = height();
    nWBig = width();
    nHSmall = nHTitle + (lBorder ? 1 : 0);
    nWSmall = nWBig;
    ResizeItems();
    // A chaining kept by the constructor is carried out now that the geometry is known, then
    // dropped so it runs once.
    if (oAux) {
        oAux->SetAttach(this);
        oAux = nullptr;
    }
}

void TVMenu::Initiate()
{
    hasWindow_ = true;
    // Without its own font the menu takes the parent's font only now, as the container initiates
    // it.
    if (!oFont && parentWidget())
        setFont(parentWidget()->font());
    Default();
}

int TVMenu::Display()
{
    Paint();
    return 0;
}

// repaint() paints before returning, unlike PaintItem's update().
void TVMenu::Paint() { repaint(); }

QFont TVMenu::itemFont() const
{
    if (oFont)
        return *oFont;
    if (parentWidget())
        return parentWidget()->font();
    return guiFont();
}

// The title band's empty corners and the rows above the band use this colour so they blend with
// what lies behind the menu.
Colour TVMenu::parentPane() const
{
    QWidget* p = parentWidget();
    if (auto* f = qobject_cast<TFsdi*>(p))
        return f->nClrPane;
    if (auto* m = qobject_cast<TVMenu*>(p))
        return m->nClrPane;
    if (p)
        return fromQColor(p->palette().color(p->backgroundRole()));
    return sysColour(BtnFace);
}

QRect TVMenu::itemRect(int n) const
{
    const TVItem* it = item(n);
    if (!it)
        return {};
    // An index out of range gives an empty rectangle, which PaintItem and paintInto both skip.
    return QRect(it->nLeft(), it->nTop(), it->nWidth(), it->nHeight());
}

int TVMenu::TEST_itemPaints(int n) const
{
    // Counters are 1-based like items; out of range gives 0.
    return (n >= 1 && n <= static_cast<int>(itemPaints_.size())) ? itemPaints_[n - 1] : 0;
}

void TVMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintInto(painter, event->region());
}

void TVMenu::paintInto(QPainter& painter, const QRegion& region)
{
    Dc dc(painter);
    const int w = width();
    const int h = height();
    // The background is rebuilt only when missing or when the width changed; a change of height
    // alone keeps the old bitmap.
    if (nClrPane2 && (hFondo.isNull() || hFondo.width() != w))
        MakeFondo();

    if (lTitle() && nHTitle > 0 && region.intersects(QRect(0, 0, w, nHTitle))) {
        // The title bitmap starts in the parent's colour, so what PaintTitle leaves unpainted
        // (rounded corners, rows above the band) matches the parent.
        QImage title = makeBitmap(w, nHTitle, parentPane());
        {
            Dc tdc(title);
            PaintTitle(tdc);
        }
        dc.drawImage(0, 0, title);
        ++titlePaints_;
    }

    const QFont font = itemFont();
    for (int n = 1; n <= itemCount(); ++n) {
        TVItem* it = item(n);
        const QRect r = itemRect(n);
        // Only items touched by the dirty region are drawn, which is how a hover change repaints
        // just the two items concerned.
        if (r.isEmpty() || !region.intersects(r))
            continue;
        // Each item paints at (0, 0) of its own bitmap, filled first with the menu pane, and the
        // bitmap is copied in one block to avoid flicker.
        QImage bmp = makeBitmap(r.width(), r.height(), nClrPane);
        {
            Dc idc(bmp);
            idc.setTextColour(nClrText);
            idc.setFont(font);
            it->Paint(idc, n == nOverOption);
        }
        dc.drawImage(r.x(), r.y(), bmp);
        // Expects itemPaints_ to hold one counter per item, index n − 1.
        ++itemPaints_[static_cast<std::size_t>(n - 1)];
    }

    // Below the title and the items.
    const int last = nGetLastBottom();
    // The rows left below the title and the items: with items ending at 150 in a 300-high menu,
    // rows 150 to 300 are filled.
    const int from = std::max(nHTitle, last);
    if (from < h) {
        const Rect rest { from, 0, h, w };
        if (!hFondo.isNull()) {
            // With items, the source rows start at the last item's bottom, so the gradient lines
            // up with the menu; items ending at 150 copy background rows 150 to 300.
            const int src = itemCount() > 0 ? last : nHItem;
            dc.drawImage(rest, hFondo, { src, 0, src + (h - from), w });
        } else {
            dc.fill(rest, nClrPane);
        }
    }
    // The border frames only the part below the title; PaintTitle frames the band itself.
    if (lBorder)
        BOXEX(dc, { nHTitle, 0, h, w }, nClrBorder);
}

void TVMenu::PaintTitle(Dc& hDC)
{
    const int w = width();
    // The band is the lower nHTitleAux rows of the title: a 32-high image with height 22 gives
    // nHTitle 32 and a band from row 10 to 32.
    const Rect band { nHTitle - nHTitleAux, 0, nHTitle, w };

    // An image taller than the band leaves rows above it, filled here in the parent's colour.
    if (nHImage > 0)
        hDC.fill({ 0, 0, band.top, w }, parentPane());

    bool themed = false;
    if (lGetThemes && Z8_ISAPPTHEMED() && Z8_ISTHEMEACTIVE()) {
        const long theme = Z8_OPENTHEMEDATA(0, QStringLiteral("EXPLORERBAR"));
        if (theme) {
            // A theme counts as drawn only when the call returns 0; then the gradient, corners and
            // border are skipped.
            themed = Z8_DRAWTHEMEBACKGROUND(theme, hDC, lMain ? 12 : 8, 0, band) == 0;
            Z8_CLOSETHEMEDATA(theme);
        }
    }
    if (!themed) {
        if (nClrPT2) {
            // A mirrored gradient runs out to nClrPT2 at the middle and back: a 22-high vertical
            // band splits at row 11.
            if (lMirGrad) {
                if (lVGrad) {
                    const int mid = band.top + band.height() / 2;
                    DEGRADASO(hDC, { band.top, 0, mid, w }, nClrPaneT, *nClrPT2, true);
                    DEGRADASO(hDC, { mid, 0, band.bottom, w }, *nClrPT2, nClrPaneT, true);
                } else {
                    DEGRADASO(hDC, { band.top, 0, band.bottom, w / 2 }, nClrPaneT, *nClrPT2, false);
                    DEGRADASO(hDC, { band.top, w / 2, band.bottom, w }, *nClrPT2, nClrPaneT, false);
                }
            } else {
                DEGRADASO(hDC, band, nClrPaneT, *nClrPT2, lVGrad);
            }
        } else {
            hDC.fill(band, nClrPaneT);
        }
        if (lxRndSquare) {
            // Cut the two top corners as triangles in the parent's colour.
            const Colour pane = parentPane();
            // Corner row i loses nRadSqr − i pixels at each end: with nRadSqr 2, row 0 loses two
            // pixels and row 1 one.
            for (int i = 0; i < nRadSqr; ++i) {
                hDC.fill({ band.top + i, 0, band.top + i + 1, nRadSqr - i }, pane);
                hDC.fill({ band.top + i, w - (nRadSqr - i), band.top + i + 1, w }, pane);
            }
        }
        if (lBorder) {
            if (lxRndSquare) {
                const auto pen = hDC.setPen(nClrBorder);
                const int r = nRadSqr;
                // Outline with cut corners: up the left side, across the top, down the right, and
                // back along the bottom row to x = −1.
                hDC.polyline({ { 0, band.bottom - 1 }, { 0, band.top + r }, { r, band.top }, { w - 1 - r, band.top },
                    { w - 1, band.top + r }, { w - 1, band.bottom - 1 }, { -1, band.bottom - 1 } });
                hDC.setPen(pen);
            } else {
                BOXEX(hDC, band, nClrBorder);
            }
        }
    }

    // Title bitmap or icon at the left, from row 0.
    if (!hImageTitle.isNull())
        hDC.drawMasked(nLeftTImg.value_or(0), 0, hImageTitle);
    else if (!hIconTitle.isNull())
        hDC.drawImage(nLeftTImg.value_or(0), 0, hIconTitle.pixmap(32, 32).toImage());

    // Text.
    if (!cTitle.isEmpty()) {
        // By default the text starts 5 pixels right of the title image; with the open/close button
        // it stops 4 pixels left of it.
        const int left = nLeftTText.value_or(nWImage + 5);
        const int right = lOpenClose ? GetaBtn().left - 4 : w;
        // Multiline titles wrap and keep the title font; single-line titles are shrunk by
        // titleFontFor to fit.
        const QFont font
            = nTAlign == kMultiline ? (oFontTitle ? *oFontTitle : CREAFCAPT()) : titleFontFor(cTitle, right - left);
        const QFont oldFont = hDC.setFont(font);
        const Colour oldText = hDC.setTextColour(nClrTextT);
        if (nTAlign == kMultiline) {
            Rect measure { 0, left, 0, right };
            // A first call only measures the wrapped height; the text is then centred: a 22-high
            // band and 14-high text start 4 rows below the band's top.
            const int th = hDC.drawText(cTitle, measure, dt::WordBreak | dt::CalcRect);
            const int top = band.top + (band.height() - th) / 2;
            hDC.drawText(cTitle, Rect { top, left, top + th, right }, dt::WordBreak);
        } else {
            hDC.drawText(cTitle, Rect { band.top, left, band.bottom, right }, dt::SingleLine | dt::VCenter | dt::Left);
        }
        hDC.setTextColour(oldText);
        hDC.setFont(oldFont);
    }

    // Open/close button.
    if (lOpenClose) {
        const Rect b = GetaBtn();
        const QImage& bmp = lOpened ? hBmpUp : hBmpDown;
        if (!bmp.isNull()) {
            hDC.drawMasked(b.left, b.top, bmp);
        } else {
            const Colour end = nClrPT2.value_or(nClrBorder);
            // Without button bitmaps the arrows are drawn with the smaller of the two colour
            // values as pen.
            const Colour pen = std::min(end, nClrBorder);
            if (lOpened)
                ARROWUP(hDC, b.top, b.left, b.bottom, b.right, pen, kWhite);
            else
                ARROWDOWN(hDC, b.top, b.left, b.bottom, b.right, pen, kWhite);
        }
    }
}

QFont TVMenu::titleFontFor(const QString& text, int available) const
{
    QFont font = oFontTitle ? *oFontTitle : CREAFCAPT();
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= available; };
    // No room at all (0 or less) returns the font as it is, since no size could fit.
    if (fits(font) || available <= 0)
        return font;
    // A counter with big numbers in a narrow menu: a condensed face first,
    // then a pixel smaller at a time, so the text is never cut off.
    font.setStretch(QFont::Condensed);
    if (fits(font))
        return font;
    // A font sized in points reports pixelSize() −1, so its real pixel size is taken first, before
    // stepping down.
    if (font.pixelSize() <= 0)
        font.setPixelSize(QFontInfo(font).pixelSize());
    // One pixel at a time: a 14-pixel font that does not fit tries 13, 12 … and stops at 9 whether
    // or not the text fits.
    while (font.pixelSize() > kSmallestTitlePixels && !fits(font))
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void TVMenu::PaintItem(int n)
{
    // Catches both −1 (no item) and 0, which callers pass for "none".
    if (n < 1)
        return;
    const QRect r = itemRect(n);
    // update() only schedules the item's rectangle; painting happens in the next paint event.
    if (!r.isEmpty())
        update(r);
}

void TVMenu::End()
{
    // A second End is ignored, so deleteLater is scheduled once.
    if (ending_)
        return;
    ending_ = true;
    hide();
    // Deferred so that a handler still on the stack (e.g. an item action closing the window) can
    // return through the menu.
    deleteLater();
}

// ---- Mouse -------------------------------------------------------------------------

void TVMenu::mousePressEvent(QMouseEvent* event)
{
    // The handlers take (row, column), i.e. y before x.
    if (event->button() == Qt::LeftButton)
        LButtonDown(qRound(event->position().y()), qRound(event->position().x()));
    event->accept();
}

void TVMenu::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The item's action runs last here: nothing below touches the menu.
    LButtonUp(qRound(event->position().y()), qRound(event->position().x()));
    event->accept();
}

void TVMenu::mouseMoveEvent(QMouseEvent* event)
{
    MouseMove(qRound(event->position().y()), qRound(event->position().x()));
    event->accept();
}

void TVMenu::leaveEvent(QEvent* event)
{
    leaveMenu();
    QWidget::leaveEvent(event);
}

void TVMenu::leaveMenu()
{
    const int old = nOverOption;
    nOverOption = -1;
    // Clearing the hover before repainting makes the old item paint plain.
    PaintItem(old);
}

void TVMenu::LButtonDown(int nRow, int nCol, int)
{
    // A press on the open/close button toggles at once and takes neither focus nor capture.
    if (lOpenClose && GetaBtn().contains(nRow, nCol)) {
        Switch();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    lCaptured = true;
}

void TVMenu::LButtonUp(int nRow, int nCol, int)
{
    const int old = nOption;
    // Hit test first, so the release position alone decides the item, whatever was pressed.
    const int hit = GetOption(nRow, nCol);
    lCaptured = false;
    // The button already acted on the press, so a release on it does nothing.
    if (lOpenClose && GetaBtn().contains(nRow, nCol))
        return;
    if (hit == -1)
        return;
    if (hit > 0 && item(hit)->lDisable)
        return;
    // A release beside all items (hit 0) clears the selection; RefreshSel and EvalAction then do
    // nothing.
    nOption = hit;
    RefreshSel(old);
    // bChange may end the menu; the guard stops before EvalAction touches a deleted menu, and the
    // copy keeps the callback alive if it replaces bChange.
    QPointer<TVMenu> self(this);
    // bChange runs only when the selection moves to a new item; the action in EvalAction runs on
    // every valid release, same item included.
    if (nOption > 0 && nOption != old && bChange) {
        const auto change = bChange;
        change(this);
        if (!self)
            return;
    }
    EvalAction(old);
}

void TVMenu::MouseMove(int nRow, int nCol, int)
{
    // Over the button only the cursor changes; the hover item stays as it was.
    if (lOpenClose && GetaBtn().contains(nRow, nCol)) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    nMRow = nRow;
    nMCol = nCol;
    const int old = nOverOption;
    nOverOption = GetOption(nRow, nCol);
    // rect().contains takes (x, y), hence (nCol, nRow).
    if (!rect().contains(nCol, nRow)) {
        // The pointer has left the menu (seen while the button holds it).
        nOverOption = -1;
        PaintItem(old);
        return;
    }
    if (nOverOption != old) {
        PaintItem(old);
        if (nOverOption > 0)
            PaintItem(nOverOption);
        // Any tooltip of the old item is hidden so it does not linger over the new one.
        QToolTip::hideText();
    }
    // Group headers and empty space get the arrow cursor and no tooltip.
    if (nOverOption <= 0 || item(nOverOption)->lGroup) {
        setCursor(Qt::ArrowCursor);
    } else {
        ShowToolTip();
        setCursor(Qt::PointingHandCursor);
    }
}

int TVMenu::GetOption(int nRow, int nCol) const
{
    // Rows down to nHTitleAux (the band height, not the full title) and rows below the last item
    // give −1: with a 22 band, row 22 is −1 and row 23 can hit an item.
    if (nRow <= nHTitleAux || nRow > nGetLastBottom())
        return -1;
    for (int n = 1; n <= itemCount(); ++n) {
        const TVItem* it = item(n);
        // Group headers and separators are never returned, so a point over them falls through to
        // 0.
        if (it->lGroup || it->nSeparator != 0)
            continue;
        if (PTINRECT(nRow, nCol, it->xGetRect()))
            return n;
    }
    return 0;
}

void TVMenu::RefreshSel(int nOld)
{
    // Nothing is selected, so nothing needs repainting.
    if (nOption <= 0)
        return;
    if (nOld != 0)
        PaintItem(nOld);
    PaintItem(nOption);
}

void TVMenu::EvalAction(int nOld)
{
    // No item for 0 or −1: the release ran nothing.
    TVItem* it = item(nOption);
    if (!it)
        return;
    PaintItem(nOld);
    PaintItem(nOption);
    if (it->oPopup) {
        // The popup opens at the item's top-right corner, in screen coordinates.
        const QPoint at = mapToGlobal(QPoint(it->nRight(), it->nTop()));
        QPointer<QMenu> popup = it->oPopup;
        // exec blocks until the popup closes; its actions may delete it meanwhile, hence the
        // guarded pointer.
        popup->exec(at);
        if (popup)
            popup->close();
    } else if (it->bAction) {
        // Popup first, then the item's action, then the menu's; the action is copied so replacing
        // it inside the call does not destroy it while it runs.
        const auto action = it->bAction;
        action(this);
    } else if (bAction) {
        const auto action = bAction;
        action(this);
    }
}

// ---- Keys, wheel, focus -----------------------------------------------------------

int TVMenu::KeyDown(int, int) { return 0; }

void TVMenu::keyPressEvent(QKeyEvent* event)
{
    // Keys are handed to KeyDown, which answers 0, and are accepted so they go no further.
    KeyDown(event->key(), 0);
    event->accept();
}

int TVMenu::MouseWheel(int, int nDelta, int, int)
{
    // Only an open menu passes the wheel on: a positive delta as 38, zero or negative as 40.
    if (lOpened)
        KeyDown(nDelta > 0 ? 38 : 40, 0);
    return 0;
}

void TVMenu::wheelEvent(QWheelEvent* event)
{
    MouseWheel(0, event->angleDelta().y(), qRound(event->position().x()), qRound(event->position().y()));
    event->accept();
}

void TVMenu::GotFocus() { update(); }
void TVMenu::LostFocus() { update(); }

void TVMenu::focusInEvent(QFocusEvent* event)
{
    // Focus changes repaint the whole menu.
    QWidget::focusInEvent(event);
    GotFocus();
}

void TVMenu::focusOutEvent(QFocusEvent* event)
{
    LostFocus();
    QWidget::focusOutEvent(event);
}

// ---- Queries and small operations ---------------------------------------------------

int TVMenu::nGetBmp(const QString& cName) const
{
    const auto i = aBmps.indexOf(cName);
    // Exact name match; −1 when the name is not in aBmps.
    return i < 0 ? -1 : static_cast<int>(i);
}

// Items are stacked in order, so the last one's bottom is the stack's bottom; 0 with no items.
int TVMenu::nGetLastBottom() const { return aItems.empty() ? 0 : aItems.back()->nBottom(); }

QFont TVMenu::GetBold(std::optional<QFont> font, bool lUnderline) const
{
    QFont f = CREAFBOLD(font.value_or(itemFont()));
    // Underline can only be added here, never taken off the given font.
    if (lUnderline)
        f.setUnderline(true);
    return f;
}

QFont TVMenu::GetUnderline(std::optional<QFont> font, bool lUnderline) const
{
    QFont f = font.value_or(itemFont());
    // Unlike GetBold, underline is set either way, so false removes it.
    f.setUnderline(lUnderline);
    return f;
}

int TVMenu::HandleEvent(int nMsg, long, long)
{
    constexpr int kEraseBackground = 20;
    // Any other message answers 0.
    return nMsg == kEraseBackground ? 1 : 0;
}

int TVMenu::nNeededWidth() const
{
    int width = 0;
    for (const auto& item : aItems)
        width = std::max(width, item->nNeededWidth());
    return width;
}

bool TVMenu::lTitle() const { return !cTitle.isEmpty() || !hImageTitle.isNull(); }

QImage TVMenu::LoadBmp(const QVariant& x) const
{
    // Integer variants name a resource by their number as text.
    if (x.typeId() == QMetaType::Int || x.typeId() == QMetaType::LongLong || x.typeId() == QMetaType::UInt)
        return kit::bitmap(QString::number(x.toLongLong())).toImage();
    const QString name = x.toString();
    if (name.isEmpty())
        return {};
    // A name with a dot is read as a file only if that file exists; otherwise a null image.
    if (name.contains(u'.'))
        return QFileInfo(name).isFile() ? QImage(name) : QImage();
    return kit::bitmap(name).toImage();
}

void TVMenu::Switch()
{
    lOpened = !lOpened;
    // Integer step, so the last resize sets the exact height: open 23 and 223 give step 50 and
    // heights 73, 123, 173, 223 on opening.
    const int step = (nHBig - nHSmall) / 4;
    for (int i = 1; i <= 4; ++i) {
        const int h = lOpened ? nHSmall + step * i : nHBig - step * i;
        resize(width(), h);
    }
    resize(width(), lOpened ? nHBig : nHSmall);
    // Menus chained below move up or down to keep their gap.
    if (oAttach)
        oAttach->AdjustAttach();
    update();
}

void TVMenu::SetTitle(const QString& title, const TitleArgs& a)
{
    QString t = title;
    // Trailing spaces are dropped, so a title of spaces alone counts as empty.
    while (t.endsWith(u' '))
        t.chop(1);
    cTitle = t;
    // No text and no bitmap removes the title band entirely; items move up to row 0.
    if (cTitle.isEmpty() && a.cBitmap.isEmpty()) {
        nHTitle = nHTitleAux = 0;
        hImageTitle = QImage();
        ResizeItems();
        update();
        return;
    }
    SetTitleAlign(a.cAlign);

    nHImage = nWImage = 0;
    hImageTitle = QImage();
    hIconTitle = QIcon();
    if (!a.cBitmap.isEmpty()) {
        hImageTitle = LoadBmp(a.cBitmap);
        if (!hImageTitle.isNull()) {
            nHImage = hImageTitle.height();
            nWImage = hImageTitle.width();
        }
    } else if (!a.cIcon.isEmpty()) {
        // An icon is used only without a bitmap, and is taken as 32 × 32.
        hIconTitle = a.cIcon.contains(u'.') ? QIcon(a.cIcon) : kit::icon(a.cIcon);
        if (!hIconTitle.isNull())
            nHImage = nWImage = 32;
    }

    lOpenClose = a.lOpenClose;
    // After the image is loaded, so the title is at least as tall as the image.
    SetHTitle(a.nHeight);
    hBmpUp = LoadBmp(a.cBmpUp);
    hBmpDown = LoadBmp(a.cBmpDown);
    // The button size follows the up bitmap, else the down one, else the given size.
    nHBtn = !hBmpUp.isNull() ? hBmpUp.height() : (!hBmpDown.isNull() ? hBmpDown.height() : a.nHBtn);

    nHSmall = nHTitle + (lBorder ? 1 : 0);
    nWSmall = nWBig;
    oFontTitle = a.oFont ? a.oFont : oFont;
    nClrTextT = a.nClrText;
    nClrPaneT = a.nClrPane;
    nClrPT2 = a.nClrPane2;
    lVGrad = a.lVGrad;
    lMirGrad = a.lMirGrad;
    nSteps = a.nSteps;
    lxRndSquare = a.lRndSquare;
    nRadSqr = a.nRadSqr;
    nLeftTText = a.nLeftText;
    nLeftTImg = a.nLeftImg;
    // Layout needs the real size; without a window Default lays the items out later.
    if (hasWindow_)
        ResizeItems();
    update();
}

void TVMenu::NextItem()
{
    const int count = itemCount();
    if (count <= 1)
        return;
    for (int tries = 0; tries < count; ++tries) {
        // Wraps round: with 3 items, 3 goes to 1.
        nOption = nOption >= count ? 1 : nOption + 1;
        TVItem* it = item(nOption);
        // Separators, group headers and items whose bWhen answers false are skipped; after count
        // tries without a match, nOption stays where the last try left it.
        if (it->nSeparator == 0 && !it->lGroup && !(it->bWhen && !it->bWhen(it)))
            break;
    }
    update();
}

void TVMenu::PrevItem()
{
    const int count = itemCount();
    if (count <= 1)
        return;
    for (int tries = 0; tries < count; ++tries) {
        // From 1, or from 0 with nothing selected, goes to the last item.
        nOption = nOption <= 1 ? count : nOption - 1;
        TVItem* it = item(nOption);
        if (it->nSeparator == 0 && !it->lGroup && !(it->bWhen && !it->bWhen(it)))
            break;
    }
    update();
}

void TVMenu::ResizeItems()
{
    // Items start one row below the title band, or at row 0 without a title.
    int y = lTitle() ? nHTitle + 1 : 0;
    for (auto& it : aItems) {
        it->aPos[0] = y;
        it->aPos[1] = 0;
        it->nCalcSize();
        y += it->nHeight();
    }
    update();
}

Rect TVMenu::GetaBtn()
{
    // Centred in the band plus one row: band 0–22 and a 17 button give top 4; in a 200-wide menu,
    // left 179.
    const int top = nHTitle - nHTitleAux + nHTitleAux / 2 - nHBtn / 2 + 1;
    const int left = width() - nHBtn - 4;
    aBtn = { top, left, top + nHBtn, left + nHBtn };
    return aBtn;
}

void TVMenu::SetAttach(TVMenu* oMenu)
{
    if (!oMenu)
        return;
    oAttach = oMenu;
    oMenu->oRef = this;
    // The gap kept between the two menus: this one at y 0 and 100 high, the other at y 110, keeps
    // 10.
    oMenu->nDifH = oMenu->y() - y() - height();
}

void TVMenu::AdjustAttach()
{
    // Stays below its reference with the same gap, then passes the move on down the chain.
    if (oRef)
        move(x(), oRef->y() + oRef->height() + nDifH);
    if (oAttach)
        oAttach->AdjustAttach();
}

void TVMenu::ShowToolTip()
{
    const TVItem* it = item(nOverOption);
    // Shown at the pointer, and only for items with a tooltip text.
    if (it && !it->cToolTip.isEmpty())
        QToolTip::showText(QCursor::pos(), it->cToolTip, this);
}

// Mind the names: "Txt" clears the panes' colours and "Pane" the texts'.
void TVMenu::ResetColorsTxt()
{
    // Removes every item's own pane colour and repaints the whole menu.
    for (auto& it : aItems)
        it->nClrPane.reset();
    update();
}

void TVMenu::ResetColorsPane()
{
    // Removes every item's own text colour and repaints the whole menu.
    for (auto& it : aItems)
        it->nClrText.reset();
    update();
}

void TVMenu::SetTitleAlign(const QString& cAlign) { nTAlign = textFormatOf(cAlign); }

void TVMenu::SetHTitle(int nHeight)
{
    // nHTitle is the whole title, image included; nHTitleAux the band: image 32 and height 22 give
    // 32 and 22.
    nHTitle = std::max(nHImage, nHeight);
    nHTitleAux = nHeight;
}

void TVMenu::MakeFondo()
{
    const int w = width();
    // Leaves out the border's bottom row; a zero size leaves hFondo null, so paintInto fills with
    // the plain colour and tries again next time.
    const int h = height() - (lBorder ? 1 : 0);
    if (w <= 0 || h <= 0)
        return;
    hFondo = makeBitmap(w, h, nClrPane);
    Dc dc(hFondo);
    // The gradient covers only the rows below the title.
    if (nClrPane2)
        DEGRADASO(dc, { nHTitle, 0, h, w }, nClrPane, *nClrPane2, lVGrad);
    // The watermark is loaded once, on first need, and drawn one pixel in from the bottom-right
    // corner.
    if (!cWaterMark.isEmpty() && hWater.isNull())
        WaterMark();
    if (!hWater.isNull())
        dc.drawMasked(w - hWater.width() - 1, h - hWater.height() - 1, hWater);
}

void TVMenu::WaterMark() { hWater = LoadBmp(cWaterMark); }

void TVMenu::DEGRADASO(Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, bool lVertical)
{
    Z8DEGRADA(hDC, aRect, nClrFrom, nClrTo, lVertical);
}

} // namespace ui
