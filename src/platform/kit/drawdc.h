// A painter with the pixel rules of the Windows-style drawing model the
// program's controls were designed on (`kit::Dc`, "device context").
//
// The controls give their drawing in exact pixels — "a one-pixel line on row
// 6 from x = 5 to x = width − 6", "the polygon (x, 1), (x, 20), (x + 2, 22)
// ..." — and those numbers only come out right when every primitive keeps the
// same rules:
//  - lines are one pixel wide, never antialiased, and leave out their end
//    point; a polyline leaves out only its last point;
//  - a filled rectangle covers left..right−1 and top..bottom−1;
//  - an outlined rectangle (`rectangle`) puts its outline on the outermost
//    pixels of that area and fills the inside with the current brush;
//  - a polygon fills the pixels whose centres lie inside it, then outlines
//    every edge with the pen (so each vertex is drawn);
//  - text is drawn with the Windows text flags (DT_*), "&" underlining the next
//    letter unless DT_NOPREFIX is given, clipped to the rectangle unless
//    DT_NOCLIP is given;
//  - a masked bitmap is drawn with its top-left pixel's colour transparent;
//  - a disabled bitmap is drawn embossed: its dark pixels once in the 3-D
//    highlight colour one pixel down and right, then in the 3-D shadow colour.
// The painter keeps the state a device context keeps (text colour, background
// colour and mode, pen, brush, font, stretch mode, current position), so the
// drawing helpers can be written against "the pen selected in the context".
//
// A Dc either draws into an image it was given (a memory context: pixels can
// be read back, blits can take it as a source) or borrows a painter that is
// already active (a window inside its paint event). Not thread-safe; GUI
// thread only.
#pragma once

#include "platform/kit/draw.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <optional>

namespace kit {

// Text-drawing flags.
namespace dt {
inline constexpr unsigned Left = 0x0;
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4;
inline constexpr unsigned Bottom = 0x8;
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned ExpandTabs = 0x40;
inline constexpr unsigned NoClip = 0x100;
inline constexpr unsigned CalcRect = 0x400;
inline constexpr unsigned NoPrefix = 0x800;
inline constexpr unsigned EndEllipsis = 0x8000;
} // namespace dt

// Edge types and border flags of the edge drawing.
namespace edge {
inline constexpr int RaisedOuter = 0x1;
inline constexpr int SunkenOuter = 0x2;
inline constexpr int RaisedInner = 0x4;
inline constexpr int SunkenInner = 0x8;
inline constexpr int Raised = RaisedOuter | RaisedInner;
inline constexpr int Sunken = SunkenOuter | SunkenInner;
inline constexpr int Etched = SunkenOuter | RaisedInner;
inline constexpr int Bump = RaisedOuter | SunkenInner;
} // namespace edge
namespace bf {
inline constexpr int Left = 0x1;
inline constexpr int Top = 0x2;
inline constexpr int Right = 0x4;
inline constexpr int Bottom = 0x8;
inline constexpr int Rect = Left | Top | Right | Bottom;
inline constexpr int Middle = 0x800;
inline constexpr int Adjust = 0x2000;
} // namespace bf

// Raster operations of blits.
namespace rop {
inline constexpr unsigned SrcCopy = 0x00CC0020;
inline constexpr unsigned SrcPaint = 0x00EE0086;
inline constexpr unsigned SrcAnd = 0x008800C6;
inline constexpr unsigned SrcInvert = 0x00660046;
inline constexpr unsigned NotSrcCopy = 0x00330008;
inline constexpr unsigned DstInvert = 0x00550009;
inline constexpr unsigned Blackness = 0x00000042;
inline constexpr unsigned Whiteness = 0x00FF0062;
} // namespace rop

// Stretch modes; colour on colour (3) deletes rows and columns without
// blending, halftone (4) averages them.
namespace stretch {
inline constexpr int BlackOnWhite = 1;
inline constexpr int WhiteOnBlack = 2;
inline constexpr int ColorOnColor = 3;
inline constexpr int Halftone = 4;
} // namespace stretch

enum class PenStyle { Solid, Dot };

// The colour returned when a pixel cannot be read.
inline constexpr Colour kInvalidColour = 0xFFFFFFFF;

// An image in the form the layer draws into: 32 bits per pixel, opaque,
// filled with `fill`.
QImage makeBitmap(int width, int height, Colour fill = kBlack);

// A copy of `image` in which every pixel of the colour `key` (alpha ignored)
// is fully transparent; the other pixels keep their alpha.
QImage keyedImage(const QImage& image, Colour key);

class Dc {
public:
    // A memory context drawing into `image` (converted to 32 bits first when
    // it is in another format). The image must outlive the context.
    explicit Dc(QImage& image);
    // Borrows an active painter, e.g. a widget's inside its paint event;
    // `backing` is the image the painter draws on, when there is one.
    explicit Dc(QPainter& painter, QImage* backing = nullptr);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    QPainter& painter() { return *p_; }
    // The image drawn into, or nullptr for a window's context.
    QImage* image() const { return image_; }
    // The drawing area's size (the image's, or the painter's device's).
    QSize size() const;

    // State, each setter returning the previous value.
    Colour setTextColour(Colour c);
    Colour textColour() const { return text_; }
    Colour setBkColour(Colour c);
    Colour bkColour() const { return bk_; }
    // Transparent (the default here) or opaque text background.
    bool setTransparentText(bool transparent);
    bool transparentText() const { return transparent_; }
    // Pen: a colour, or none (the null pen).
    std::optional<Colour> setPen(std::optional<Colour> colour, PenStyle style = PenStyle::Solid);
    std::optional<Colour> pen() const { return pen_; }
    // Brush: a colour, or none (the hollow brush).
    std::optional<Colour> setBrush(std::optional<Colour> colour);
    std::optional<Colour> brush() const { return brush_; }
    QFont setFont(const QFont& font);
    const QFont& font() const { return font_; }
    int setStretchMode(int mode);
    int stretchMode() const { return stretchMode_; }

    // Pixels. pixel() is kInvalidColour outside the image or for a window's context.
    Colour pixel(int x, int y) const;
    void setPixel(int x, int y, Colour c);

    // Fills the rectangle with a colour; the state is not touched.
    void fill(const Rect& r, Colour c);
    // The opaque fill: the background colour becomes `c`, then the rectangle
    // is filled with it (the state change stays, as the opaque text fill leaves it).
    void opaqueFill(const Rect& r, Colour c);

    // Lines with the current pen, without their end point.
    void moveTo(int x, int y) { pos_ = QPoint(x, y); }
    void lineTo(int x, int y);
    void line(int x0, int y0, int x1, int y1);
    void polyline(const QList<QPoint>& points);
    void polygon(const QList<QPoint>& points);
    // Outline with the pen on the outermost pixels, inside with the brush.
    void rectangle(const Rect& r);
    // A rectangle with corners rounded by an ellipse of w × h.
    void roundRect(const Rect& r, int w, int h);
    // Edges of the given type on the sides named by `flags` (edge::, bf::).
    bool drawEdge(const Rect& r, int edgeType, int flags);

    // Draws text in the rectangle with DT_* flags in the current font and
    // text colour; returns the text's height. With dt::CalcRect nothing is
    // drawn and `r`'s right and bottom are set to the text's extent.
    int drawText(const QString& text, Rect& r, unsigned flags);
    int drawText(const QString& text, const Rect& r, unsigned flags);
    // The width and height of one line of text in the current font.
    QSize textExtent(const QString& text) const;

    // Bitmaps.
    void drawImage(int x, int y, const QImage& image);
    void drawImage(const Rect& target, const QImage& image, const Rect& source);
    // Masked: the top-left pixel's colour (or `key`) is transparent.
    void drawMasked(int x, int y, const QImage& image, std::optional<Colour> key = std::nullopt);
    // Embossed disabled look; pixels of the key colour are background.
    void drawDisabled(int x, int y, const QImage& image, std::optional<Colour> key = std::nullopt);
    // Copies w × h pixels of `source` from (xs, ys) to (x, y) with a raster
    // operation; false for an operation the layer does not know.
    bool bitBlt(int x, int y, int w, int h, const QImage& source, int xs, int ys, unsigned rasterOp);
    // Stretches a source rectangle into the target rectangle; colour-on-colour
    // and the monochrome modes take the nearest pixel, halftone smooths.
    bool stretchBlt(
        int x, int y, int w, int h, const QImage& source, int xs, int ys, int ws, int hs, unsigned rasterOp);

    // Surface flood fill with the brush from (x, y) over the area of colour
    // `c`; needs an image context. False when there is nothing to fill.
    bool floodFill(int x, int y, Colour c);

private:
    void setup();
    void plot(int x, int y, Colour c);
    void span(int x0, int x1, int y, Colour c);
    void lineRaw(int x0, int y0, int x1, int y1, Colour c, bool dotted);
    bool applyRop(unsigned rasterOp);

    std::optional<QPainter> own_;
    QPainter* p_ = nullptr;
    QImage* image_ = nullptr;
    Colour text_ = kBlack;
    Colour bk_ = kWhite;
    bool transparent_ = true;
    std::optional<Colour> pen_ = kBlack;
    PenStyle penStyle_ = PenStyle::Solid;
    std::optional<Colour> brush_ = kWhite;
    QFont font_;
    int stretchMode_ = stretch::BlackOnWhite;
    QPoint pos_;
    int dotPhase_ = 0;
};

} // namespace kit
