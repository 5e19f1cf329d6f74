// `TZoomImage`: the picture box of an item (a cover, a sleeve, an icon),
// scaled down to fit its box with its proportions kept and drawn at the
// box's top-left corner; a picture that already fits keeps its own size, and
// no picture is ever enlarged. Used in the picture pane under the command
// menu of the books, discs, videos and software windows, on the items' forms
// and in the picture view.
//
// The fit (w × h the picture, W × H the box): when h > H or w > W, an upright
// or square picture is first fitted to the height and then, if still too
// wide, to the width; a wide picture to the width first, then to the height;
// real arithmetic, the drawn size cut to whole pixels. A 400 × 300 picture in
// a 164 × 164 box is drawn 164 × 123.
//
// A picture with an alpha channel is fitted like any other (and blended over
// the background). A file that cannot be read is tried once, not on every
// repaint, and the box then shows only its background.
// GUI thread only.
#pragma once

#include "platform/kit/drawdc.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace ui {

// The drawn size of a picture of `picture` size in a box of `box` size.
QSize fitPicture(const QSize& picture, const QSize& box);

class TZoomImage : public QWidget {
    Q_OBJECT
public:
    // `New` (pixel coordinates): a box at (nLeft, nTop), nWidth × nHeight, in
    // oWnd, showing the bitmap resource cResName or the file cBmpFile.
    TZoomImage(int nTop, int nLeft, int nWidth, int nHeight, const QString& cResName, const QString& cBmpFile,
        bool lNoBorder, QWidget* oWnd);
    static TZoomImage* New(int nTop, int nLeft, int nWidth, int nHeight, const QString& cResName = {},
        const QString& cBmpFile = {}, bool lNoBorder = true, QWidget* oWnd = nullptr)
    {
        return new TZoomImage(nTop, nLeft, nWidth, nHeight, cResName, cBmpFile, lNoBorder, oWnd);
    }
    // `ReDefine`: a box in place of control nId of a dialog or page (its
    // geometry). A dialog without the control is reported as an unexpected
    // error and the box is built, hidden, on a stand-in
    // (kit::requirePlaceholder): never nullptr.
    static TZoomImage* ReDefine(int nId, const QString& cResName, const QString& cBmpFile, QWidget* oDlg,
        bool lScroll = false, bool lStretch = false);
    ~TZoomImage() override;

    // Loads a picture file (bitmap, JPEG, GIF, PNG, ...) and repaints.
    // Returns false, leaving the box without picture, when it cannot be read.
    bool LoadBmp(const QString& cBmpFile);
    // Shows a picture already in memory (null: none) and repaints.
    void setPicture(const QImage& picture);
    bool hasPicture() const { return !hBitmap.isNull(); }
    // How many times the box has read a picture file.
    int fileReads() const { return fileReads_; }

    // Draws the box (background, fitted picture, painted action) into hDC.
    void Paint(kit::Dc& hDC);
    // The second drawing: fitted, then once more stretched or zoomed over it.
    void JPaint(kit::Dc& hDC);

    // Members, under the names the program's modules use.
    static bool lRegistered;
    QImage hBitmap; // the loaded picture
    QString cResName;
    QString cBmpFile;
    bool lStretch = false;
    double nZoom = 1;
    int nX = 0; // scroll offsets
    int nY = 0;
    bool lTransparent = false;
    std::function<void(kit::Dc&)> bPainted;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::Colour background() const;
    void loadPending();

    bool loadTried_ = false;
    int fileReads_ = 0;
};

} // namespace ui
