// The small drawing vocabulary the program's own controls are written in.
//
// The controls were designed against a Windows-style drawing model, and their
// geometry is stated in its terms, so this layer keeps those terms exactly:
//  - a colour is a 32-bit integer 0x00BBGGRR (red in the LOW byte), never a
//    QColor, so that values such as RGB(125,162,206) or "the face colour less
//    0x1E1E1E" mean what they say; toQColor() is the one place where the byte
//    order is turned around;
//  - a rectangle is {top, left, bottom, right} with the right and bottom edges
//    outside the rectangle;
//  - the system colours come from a fixed table of the program's own, so every
//    window looks the same on every machine and pictures of it can be compared;
//  - the fonts are derived from the program font.
// The painter that follows the pixel rules lives in drawdc.h.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <cstdint>

namespace kit {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;

constexpr Colour rgb(int r, int g, int b)
{
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Colour c) { return static_cast<int>((c & 0xFFFF) >> 8); }
constexpr int blueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

inline QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline Colour fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }
// The same for the 0xAARRGGBB pixels of a QImage (alpha ignored).
constexpr Colour fromPixel(unsigned int argb) { return rgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
constexpr unsigned int toPixel(Colour c)
{
    return 0xFF000000u | (static_cast<unsigned int>(redOf(c)) << 16) | (static_cast<unsigned int>(greenOf(c)) << 8)
        | static_cast<unsigned int>(blueOf(c));
}

// "A colour less 0x1E1E1E": each channel lowered by the matching channel of
// `amount`, stopping at 0. (Subtracting the whole numbers would borrow from
// the next channel for a channel below the amount and turn grey into blue.)
constexpr Colour lowerChannels(Colour c, Colour amount)
{
    auto down = [](int a, int b) { return a > b ? a - b : 0; };
    return rgb(down(redOf(c), redOf(amount)), down(greenOf(c), greenOf(amount)), down(blueOf(c), blueOf(amount)));
}

// The magenta that marks transparent pixels of image strips.
inline constexpr Colour kMagenta = 0xFF00FF;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;

// A rectangle {top, left, bottom, right}; right and bottom are outside.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    // Left and top inclusive, right and bottom exclusive.
    constexpr bool contains(int row, int col) const { return col >= left && col < right && row >= top && row < bottom; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static Rect fromQRect(const QRect& r) { return { r.top(), r.left(), r.top() + r.height(), r.left() + r.width() }; }
    constexpr bool operator==(const Rect&) const = default;
};

// The system colour indexes the controls name.
enum SysColour : int {
    ScrollBar = 0,
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    MenuColour = 4,
    WindowColour = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    BtnFace = 15,
    BtnShadow = 16,
    GrayText = 17,
    BtnText = 18,
    InactiveCaptionText = 19,
    BtnHighlight = 20,
    DkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBk = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHilight = 29,
    MenuBar = 30,
    SysColourCount = 31
};

// The program's fixed value of a system colour; 0 (black) for an index
// outside the table.
Colour sysColour(int index);

// Fonts. guiFont() is the program font (the system's default GUI font until
// the application sets its own); the others are copies of a font with one
// attribute changed, which the caller owns like any value.
QFont guiFont();
QFont boldFont(const QFont& font);
QFont underlineFont(const QFont& font);
// The font of window captions: the program font, bold.
QFont captionFont();

} // namespace kit
