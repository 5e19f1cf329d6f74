// The fixed system colours and the derived fonts of the drawing layer.
#include "platform/kit/draw.h"

#include "platform/kit/dialog.h"

#include <array>

namespace kit {

namespace {

// One cool, light scheme built around the artwork's blue: captions in the
// artwork blue with white text, faces in a light blue-grey, 3-D shadows a
// few steps darker. Indexes that no control uses still get sensible values.
constexpr std::array<Colour, SysColourCount> kSystemColours = {
    rgb(212, 216, 224), //  0 scroll bar
    rgb(58, 110, 165), //  1 desktop
    rgb(47, 109, 181), //  2 active caption
    rgb(140, 184, 232), //  3 inactive caption
    rgb(250, 250, 250), //  4 menu
    rgb(255, 255, 255), //  5 window
    rgb(100, 100, 100), //  6 window frame
    rgb(0, 0, 0), //  7 menu text
    rgb(0, 0, 0), //  8 window text
    rgb(255, 255, 255), //  9 caption text
    rgb(212, 208, 200), // 10 active border
    rgb(212, 208, 200), // 11 inactive border
    rgb(171, 171, 171), // 12 application workspace
    rgb(51, 122, 204), // 13 highlight
    rgb(255, 255, 255), // 14 highlight text
    rgb(236, 239, 244), // 15 button face
    rgb(160, 167, 178), // 16 button shadow
    rgb(140, 146, 155), // 17 grey text
    rgb(0, 0, 0), // 18 button text
    rgb(235, 240, 248), // 19 inactive caption text
    rgb(255, 255, 255), // 20 button highlight
    rgb(105, 110, 120), // 21 3-D dark shadow
    rgb(246, 247, 250), // 22 3-D light
    rgb(0, 0, 0), // 23 tooltip text
    rgb(255, 255, 225), // 24 tooltip background
    rgb(181, 181, 181), // 25 (unused index)
    rgb(0, 102, 204), // 26 hot-tracked item
    rgb(120, 170, 225), // 27 gradient of the active caption
    rgb(190, 210, 235), // 28 gradient of the inactive caption
    rgb(51, 122, 204), // 29 menu highlight
    rgb(236, 239, 244), // 30 menu bar
};

} // namespace

Colour sysColour(int index)
{
    if (index < 0 || index >= SysColourCount)
        return 0;
    return kSystemColours[static_cast<std::size_t>(index)];
}

QFont guiFont() { return TDialog::programFont(); }

QFont boldFont(const QFont& font)
{
    QFont f(font);
    f.setWeight(QFont::Bold);
    return f;
}

QFont underlineFont(const QFont& font)
{
    QFont f(font);
    f.setUnderline(true);
    return f;
}

QFont captionFont() { return boldFont(guiFont()); }

} // namespace kit
