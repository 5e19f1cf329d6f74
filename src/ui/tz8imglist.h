// `TZ8ImgList`: a set of small images kept in one strip bitmap of equal
// cells, drawn on request normally or in the disabled look. Every side menu
// owns one; its items add their 16 × 16 bitmaps by name, and a name added
// twice is stored once.
//
// The strip is 32-bit with alpha: cells start magenta (the mask colour of
// image strips), and an image with an alpha channel keeps its soft edges inside its
// cell instead of being flattened onto magenta, so its edges stay clean when
// it is drawn masked on any background. An opaque image is masked by
// its top-left pixel's colour, which is transparent wherever it occurs.
// GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"
#include "ui/drawhelpers.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ui {

class TZ8ImgList {
public:
    struct Entry {
        QString name;
        int width = 0;
        int height = 0;
    };

    // `New`: an empty list, cell size 0 × 0.
    explicit TZ8ImgList(bool lGrayScale = false, Colour nColorMask = kit::kMagenta);

    // Takes a ready strip: the bitmap resource cBmp, or the bitmap file of
    // that name. nImages defaults to width ÷ (height − 1), whole part. On a
    // name that loads neither way the list is left empty. Returns the list.
    TZ8ImgList& FromImage(const QString& cBmp, std::optional<int> nImages = std::nullopt, bool lGrayScale = false,
        Colour nColorMask = kit::kMagenta);
    // Starts again (entries and strip) and adds each name. Returns the list.
    TZ8ImgList& FromAImages(const QStringList& aNames, bool lGrayScale = false, Colour nColorMask = kit::kMagenta);

    // Adds an image by name and returns its number (from 1); the number of
    // the entry of that name when it is already there; 0 for an empty name or
    // one that loads neither as a resource nor as a file (list unchanged).
    // lIcon defaults to "the name contains .ICO".
    int Add(const QString& cName, std::optional<bool> lIcon = std::nullopt);

    // Draws image n at column nCol, row nRow, scaled to nWidth × nHeight
    // (default its own size), masked or in the disabled look. Nothing for a
    // number outside the list.
    void Draw(kit::Dc& hDC, int n, int nRow, int nCol, bool lDisable = false, std::optional<int> nWidth = std::nullopt,
        std::optional<int> nHeight = std::nullopt) const;
    // Draws image n placed in aRect by nAlign, the keypad layout (1 top left
    // ... 5 centred ... 9 bottom right; anything else top left).
    void DrawAlign(kit::Dc& hDC, int n, const Rect& aRect, bool lDisable, int nAlign) const;

    int GetCount() const { return static_cast<int>(aBmps.size()); }
    // Deletes the strip.
    void End();
    // Image n's own size; 0 outside the list.
    int nWidth(int n) const;
    int nHeight(int n) const;

    // A new bitmap of the given size (default the image's) filled with the
    // mask colour, image n drawn on it; null outside the list.
    QImage GetBitmap(int n, std::optional<int> nWidth = std::nullopt, std::optional<int> nHeight = std::nullopt) const;
    // Writes GetBitmap's result to cFile as a .bmp file. False when there is
    // no such image or the file cannot be written.
    bool ToFile(int n, const QString& cFile, std::optional<int> nWidth = std::nullopt,
        std::optional<int> nHeight = std::nullopt) const;
    // A new system image list of the cell size holding image n twice: first
    // unmasked, then masked by the mask colour. nullptr outside the list.
    HImageList ImgList(int n) const;

    QList<Entry> aBmps;
    Colour nColorMask = kit::kMagenta;
    QImage hBmpMem; // the strip; null before the first image
    int nWSize = 0;
    int nHSize = 0;
    bool lGrayScale = false;
    QString cBmp; // nothing sets or reads it

private:
    QImage cellImage(int n) const;
};

// Loads a bitmap by resource name, or from a file of that name when there is
// no such resource; a null image when neither exists.
QImage loadBitmapResourceOrFile(const QString& name);

} // namespace ui
