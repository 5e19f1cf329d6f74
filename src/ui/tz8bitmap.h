// The memory bitmap (`TZ8Bitmap`): one picture loaded from a bitmap file or
// a bitmap resource, optionally with a mask that makes its pure white pixels
// transparent, or an empty memory canvas of a given size and colour on which
// a control draws off-screen. The month calendar keeps one canvas for
// flicker-free painting and one masked picture per registered day bitmap.
//
// Handles of the drawing model map onto the drawing layer as in
// drawhelpers.h: a bitmap is a QImage (a null image is the 0 handle) and a
// device context a kit::Dc. The object owns both images; the context that
// BeginPaint opens on the bitmap lives until EndPaint.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"

#include <QImage>
#include <QString>
#include <memory>

class QWidget;

namespace ui {

class TZ8Bitmap {
public:
    // `New`: loads `cBitmap` (a name with a "." is a file, any other a
    // bitmap resource) and, with lMask, builds its mask.
    static std::unique_ptr<TZ8Bitmap> New(const QString& cBitmap = {}, QWidget* oWnd = nullptr, bool lMask = true,
        int nTop = 0, int nLeft = 0, int nMrgAlign = 3);
    // `MakeMem`: a canvas of nWidth x nHeight filled with nClrPane; with
    // lMask also a black mask image of the same size.
    static std::unique_ptr<TZ8Bitmap> MakeMem(int nWidth, int nHeight, kit::Colour nClrPane = kit::kWhite,
        QWidget* oWnd = nullptr, bool lMask = false, int nMrgAlign = 3);
    ~TZ8Bitmap();

    // Replaces the picture; a picture that cannot be read leaves a 0 x 0
    // bitmap, which draws nothing.
    void LoadBmp(const QString& cBitmap = {});
    // The mask image: the picture with its pure white pixels turned black.
    void MakeMask();

    // Draws the picture with its top-left corner at (nLeft, nTop); with a
    // mask the pure white pixels leave the destination as it was.
    void Paint(kit::Dc& hDC, int nTop, int nLeft);
    void Paint(kit::Dc& hDC) { Paint(hDC, nTop, nLeft); }
    // Places the picture in aRect by an alignment name ("TOP_LEFT" ...
    // "BOTTOM_RIGHT"; any other name centres it) with the margin nMrgAlign.
    void PaintAlign(kit::Dc& hDC, const kit::Rect& aRect, const QString& cAlign);
    // Where PaintAlign puts the picture's top-left corner, as {left, top}.
    QPoint alignedAt(const kit::Rect& aRect, const QString& cAlign) const;
    // Draws straight onto hDC: the mask with OR, then the picture with AND.
    void FastPaint(kit::Dc& hDC, int nLeft, int nTop);

    // A context drawing into the bitmap, valid until EndPaint.
    kit::Dc& BeginPaint();
    void EndPaint();
    // Copies the nWidth x nHeight area of `source` at (nLeft, nTop) into
    // the bitmap at the same place.
    void SaveScreen(const QImage& source, int nTop, int nLeft);

    QString cBitmap; // the file name, for a picture read from a file
    QImage hBmp; // the picture or canvas
    QImage hBmp2; // the mask image, null when none
    bool lMem = false; // a canvas made by MakeMem
    bool lMask = false;
    int nHeight = 0;
    int nWidth = 0;
    int nTop = 0;
    int nLeft = 0;
    double nMedH = 0; // half the height, unrounded
    double nMedW = 0;
    int nMrgAlign = 3;
    QWidget* oWnd = nullptr;

private:
    TZ8Bitmap() = default;
    void setSize(int width, int height);
    std::unique_ptr<kit::Dc> hDCMem_;
};

// `PBMPWIDTH`, `PBMPHEIGHT`: a bitmap's size (0 for the 0 handle).
int PBMPWIDTH(const QImage& hBmp);
int PBMPHEIGHT(const QImage& hBmp);

} // namespace ui
