// Small independent routines for drawing, bitmaps, icons, fonts, texts and
// files, callable by name. COLORES (the image list's colour depth),
// LOADIMAGEEX (pictures by resource or file name) and SAVESCREEN (a copy of
// an area of a drawing) are used by the program; the others complete the set.
//
// Handles map onto the drawing layer as in drawhelpers.h: a device context
// is a kit::Dc, a bitmap a QImage (null: the 0 handle), an icon a QIcon, a
// font a QFont, a rectangle a kit::Rect {top, left, bottom, right}, a colour
// a kit::Colour (0x00BBGGRR). New objects are returned by value; every
// temporary is released before a routine returns.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ui {

// ---- Reached by the program ------------------------------------------------------

// The number of colours of the screen: 2 to the power of its bits per pixel
// (4,294,967,296 on a 32-bit screen, 65,536 on a 16-bit one).
qint64 COLORES();
qint64 coloursForDepth(int bitsPerPixel);
// The bitmap resource cName, else the picture file cName; null when neither.
QImage LOADIMAGEEX(const QString& cName);
// A copy of the area (nLeft, nTop) … (nRight, nBottom) of hDC's drawing,
// nRight − nLeft wide and nBottom − nTop high (black where hDC cannot be
// read back).
QImage SAVESCREEN(const kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight);

// ---- The rest of the module ------------------------------------------------------

// The rectangle's outline with the pen selected in hDC.
void AZ8BOX(kit::Dc& hDC, const kit::Rect& aRect);
void Z8BOX(kit::Dc& hDC, int nTop, int nLeft, int nBottom, int nRight);
// The font underlined.
QFont FONTUNDER(const QFont& oFont);
// The image stretched (colour on colour) onto a magenta nWidth x nHeight
// bitmap; an icon is taken at 32 x 32.
QImage GETBITMAP16(const QImage& hImage, int nWidth = 16, int nHeight = -1);
QImage GETBITMAP16(const QIcon& hIcon, int nWidth = 16, int nHeight = -1);
QImage GETBITMAPSIZE(const QImage& hBitmap, int nWidth, int nHeight);
// Two counted gradients over the halves of aRect, given no band count: they
// draw nothing. Returns 0. (The name without its two leading underscores,
// which C++ keeps for the compiler.)
int MIRROW(kit::Dc& hDC, const kit::Rect& aRect, kit::Colour nClr1, kit::Colour nClr2, bool lVertical);
// The drives of the machine. This system has no drive letters: the mounted
// volumes that are ready stand in for them (nType 0 or 2; nType 1 asks for
// diskette drives only, which there are none of).
QStringList XADRIVES(int nType = 0);
// Draws the bitmap at (nCol, nRow).
void RESTORESCREEN(kit::Dc& hDC, const QImage& hBitmap, int nRow, int nCol);
// Builds an image strip interactively: pick bitmaps until the user says so,
// then save the strip.
void GENIMAGELIST();
// Adds names the module's list does not hold yet (exact comparison).
void ADDIMAGES(const QStringList& aFiles);
const QStringList& TEST_imageNames();
void clearImageNames();
// Writes the strip of the listed images to cFile as a BMP file: each image
// bottom-aligned in a cell as wide as the widest, on magenta. False when
// nothing could be written.
bool SAVEIMAGENAS(const QString& cFile);
// The path with its folder in short form; folders have no short form here,
// so the path comes back as it is.
QString LFN2SFNEX(const QString& cPath);
// The position (from 1) of occurrence nOccurrence of cSub in cText; when
// it occurs fewer times, how often it occurs.
int FINDCHAR(const QString& cText, const QString& cSub, int nOccurrence);
// A small "Tamaño" dialog with a spin field (30 … 600) for nSize; Cancelar
// puts the first value back. Returns 0.
int DLGCHANGESIZE(int& nSize, bool lAtCursor = false);
int STRCOUNT(const QString& cText, const QString& cSub);
// The pieces of cText between the separators, trimmed; empty when cSep does
// not occur.
QStringList ASPLIT(const QString& cText, const QString& cSep);
// The icon resource cName, else the icon of the file cName; null when neither.
QIcon LOADICONEX(const QString& cName);
// LOADIMAGEEX, falling back to LOADICONEX; true when an icon was found.
struct LoadedImage {
    QImage bitmap;
    QIcon icon;
};
bool LOADIMAGEEX2(const QString& cName, LoadedImage& hImage);
QFont GETDEFFONT();
bool LTHEMES();
// A 5 x nHeight grip of dots on magenta.
QImage CREAVGRIP(kit::Colour nColor, int nHeight);
// An 8 x 11 black arrow pointing right, on magenta.
QImage CREAAROWRIGHT();
// Gradient bitmaps.
QImage CREABITMAPEX(
    int nWidth, int nHeight, kit::Colour nClr1, std::optional<kit::Colour> nClr2 = {}, bool lVertical = true);
QImage CREABITMAPEX2(int nWidth, int nHeight, kit::Colour nClr1, std::optional<kit::Colour> nClr2, kit::Colour nClr3,
    kit::Colour nClr4, bool lVertical = true);
// Creates (or empties) the file and writes the text in the tables' code
// page. Returns 0.
int MEMOWRITEX(const QString& cFile, const QString& cText);
// Draws cText word-wrapped into aRect's width (only measures without
// lDraw); returns the height used.
int DRAWMTEXT(kit::Dc& hDC, const QString& cText, const kit::Rect& aRect, bool lDraw = true);
// The icon drawn on a 32 x 32 magenta bitmap.
QImage ICON2BMP(const QString& cIcon);

} // namespace ui
