// The flat family of small drawing functions the program's controls call by
// name: compatible contexts and bitmaps, blits, band gradients, fills, boxes,
// edges, arrows, grey copies of images, derived fonts, the theme queries,
// system image lists and a few text, number and file helpers.
//
// Each function keeps the calling contract the controls were written
// against — argument order, meaning and result — with the handle types of
// that model mapped onto the drawing layer (platform/kit/draw*.h):
//   device context   -> kit::Dc&          (a MemDc for one made here)
//   bitmap           -> QImage            (a null image is the 0 handle)
//   icon             -> QIcon             (a null icon is the 0 handle)
//   font             -> QFont
//   image list       -> HImageList        (nullptr is the 0 handle)
//   rectangle array  -> kit::Rect {top, left, bottom, right}
//   colour           -> kit::Colour (0x00BBGGRR)
// A function whose result is a new object hands it to the caller by value;
// every temporary object is released before the function returns, and a
// context passed in keeps the pen, brush and font it had (the opaque fills
// change only its background colour, as their description says). No function
// raises an error or shows a message: failure shows as a null result, 0 or
// false. GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>

namespace ui {

using kit::Colour;
using kit::Rect;

// ---- Device contexts and bitmaps -------------------------------------------------

// A memory device context: a kit::Dc over the bitmap selected into it. A new
// one holds a 1 × 1 bitmap, as a fresh memory context does.
class MemDc {
public:
    MemDc();
    // Selects a bitmap and returns the one selected before. Drawing goes to
    // the selected bitmap, which bitmap() gives back.
    QImage selectBitmap(QImage bitmap);
    const QImage& bitmap() const { return bitmap_; }
    kit::Dc& dc() { return *dc_; }

private:
    QImage bitmap_;
    std::unique_ptr<kit::Dc> dc_;
};

// A new memory context compatible with hDC (nullptr: the screen).
std::unique_ptr<MemDc> CREATECOMPATIBLEDC(const kit::Dc* hDC);
std::unique_ptr<MemDc> COMPATDC(const kit::Dc* hDC);
// A new bitmap of nWidth × nHeight, black; a null image for a size ≤ 0.
QImage CREATECOMPATIBLEBITMAP(const kit::Dc* hDC, int nWidth, int nHeight);
QImage COMPATBMP(const kit::Dc* hDC, int nWidth, int nHeight);
// 0 for the 0 handle.
int BMPWIDTH(const QImage& hBitmap);
int BMPHEIGHT(const QImage& hBitmap);

// ---- Bit blits -------------------------------------------------------------------

// The source must be a memory context. True when the blit was made.
bool BITBLT(kit::Dc& hDCDest, int nX, int nY, int nWidth, int nHeight, const kit::Dc& hDCSrc, int nXSrc, int nYSrc,
    unsigned nRop);
bool STRETCHBLT(kit::Dc& hDCDest, int nX, int nY, int nWidth, int nHeight, const kit::Dc& hDCSrc, int nXSrc, int nYSrc,
    int nWidthSrc, int nHeightSrc, unsigned nRop);
// Returns the previous mode.
int SETSTRETCHBLTMODE(kit::Dc& hDC, int nMode);

// ---- Gradients -------------------------------------------------------------------

// At most 100 solid bands from nClrFrom to nClrTo, top to bottom (lVertical)
// or left to right; each band reaches one pixel into the next, the last one
// pixel past the rectangle. Nothing for an empty extent.
void Z8DEGRADA(kit::Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, bool lVertical);
// The same with at most 150 bands, each an opaque fill.
void DEGRADASO(kit::Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, bool lVertical);
// One-pixel rows from one below the top to one above the bottom, interpolated.
void VERTICALGRADIENT(kit::Dc& hDC, const Rect& aRect, Colour nClrTop, Colour nClrBottom);
// nSteps bands top to bottom (V) or left to right (H), each a rectangle with
// no outline; no bands for nSteps ≤ 0. The count is capped at the extent the
// bands run along.
void VGRADIENTFILL(kit::Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, int nSteps);
void HGRADIENTFILL(kit::Dc& hDC, const Rect& aRect, Colour nClrFrom, Colour nClrTo, int nSteps);

// ---- Fills, boxes, edges and arrows ----------------------------------------------

// Opaque fill (the background colour becomes nColor).
void FILLSOLIRC(kit::Dc& hDC, const Rect& aRect, Colour nColor);
// Opaque fill; the background colour is put back afterwards.
void FILLSOLIDRECT(kit::Dc& hDC, const Rect& aRect, Colour nColor);
// Outline of aRect with a one-pixel pen of nColor, or with the context's pen
// when no colour is given; nothing inside is touched.
void BOXEX(kit::Dc& hDC, const Rect& aRect, std::optional<Colour> nColor = std::nullopt);
// Rounded rectangle with the context's pen and brush.
bool ROUNDRECT(kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, int nWidth, int nHeight);
bool DRAWEDGE(kit::Dc& hDC, const Rect& aRect, int nEdge, int nFlags);
// State drawing of a bitmap (nFlags: type 4 = bitmap, plus 32 = disabled);
// nWidth/nHeight 0 take the image's size. False for another type or no image.
bool DRAWSTATE(kit::Dc& hDC, std::optional<Colour> hBrush, const QImage& hImage, int nX, int nY, int nWidth,
    int nHeight, int nFlags);
// Double chevrons in the middle of the box; nClrBrush does not change them.
void ARROWDOWN(kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, Colour nClrPen, Colour nClrBrush);
void ARROWUP(kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight, Colour nClrPen, Colour nClrBrush);
// Left and top inclusive, right and bottom exclusive.
bool PTINRECT(int nRow, int nCol, const Rect& aRect);
// Surface flood fill with the context's brush; needs a memory context.
bool Z8_EXTFLOODFILL(kit::Dc& hDC, int nRow, int nCol, Colour nColor);

// ---- Grey images -----------------------------------------------------------------

// A grey copy (each pixel grey at its brightest channel); magenta stays magenta.
QImage BMPTOGRAY(const QImage& hBitmap);
// The icon drawn at 32 × 32 on a 33 × 33 magenta bitmap, made grey.
QImage ICONTOGRAY(const QIcon& hIcon);

// ---- Fonts -----------------------------------------------------------------------

QFont CREAFBOLD(const QFont& hFont);
QFont CREAFUNDER(const QFont& hFont);
QFont CREATEFONTUNDERLINE(const QFont& hFont);
// The window-caption font.
QFont CREAFCAPT();

// ---- Themes ----------------------------------------------------------------------
// The program draws no visual-style themes on this platform: there is no
// theme library, so these answer as they do when it cannot be loaded (false,
// 0, and no drawing). Nothing is loaded by name.

bool Z8_ISAPPTHEMED();
bool Z8_ISTHEMEACTIVE();
long Z8_OPENTHEMEDATA(long hWnd, const QString& cClassList);
// Result codes as the library gives them: 0 success; here always the
// "not available" code.
long Z8_CLOSETHEMEDATA(long hTheme);
long Z8_DRAWTHEMEBACKGROUND(long hTheme, kit::Dc& hDC, int nPart, int nState, const Rect& aRect);
inline constexpr long kThemeUnavailable = static_cast<long>(0x80004005L); // E_FAIL

// ---- Image lists -----------------------------------------------------------------

// A system image list: equal cells, each with its mask.
struct SystemImageList {
    int width = 0;
    int height = 0;
    unsigned flags = 0;
    QList<QImage> images; // cell-sized, 32 bits
    QList<QImage> masks; // cell-sized; white pixels transparent, black opaque
};
using HImageList = std::shared_ptr<SystemImageList>;

inline constexpr unsigned ILC_MASK = 0x0001;
inline constexpr unsigned ILC_COLOR4 = 0x0004;
inline constexpr unsigned ILC_COLOR8 = 0x0008;
inline constexpr unsigned ILC_COLOR16 = 0x0010;
inline constexpr unsigned ILC_COLOR24 = 0x0018;

// nullptr for a size ≤ 0.
HImageList IMAGELIST_CREATE(int nWidth, int nHeight, unsigned nFlags, int nInitial, int nGrow);
// Adds the cells of hBitmap (as many as fit across) with the mask bitmap;
// index of the first, −1 on failure.
int IMAGELIST_ADD(const HImageList& hImageList, const QImage& hBitmap, const QImage& hMask);
// The same, the mask made from the colour nClrMask.
int IMAGELIST_ADDMASKED(const HImageList& hImageList, const QImage& hBitmap, Colour nClrMask);

// ---- Text, numbers and files -----------------------------------------------------

// {width, height} of the text in the context's font.
std::array<int, 2> GETSIZETEXT(const kit::Dc& hDC, const QString& cText);
// UTF-16LE of Windows-1252 text, precomposed, followed by one zero byte.
QByteArray ANSITOWIDE(const QByteArray& cText);
// The largest whole number not above the value; 0 when it is not a number.
double FLOOR(const QVariant& nValue);
// The open-file dialog with multiple selection, owned by the active window.
// Returns an empty text when cancelled, the path as a text for one file, a
// list of paths (at most 63) for several.
// Arguments four to seven are not read; the eighth is the initial file name.
QVariant CGETFILEEX(const QString& cFilter, const QVariant& cTitle = {}, const QString& cInitialFolder = {},
    const QVariant& = {}, const QVariant& = {}, const QVariant& = {}, const QVariant& = {},
    std::optional<QString> cFileName = std::nullopt);

} // namespace ui
