// The look every record grid of the program shares (`UT_BRWROWCONFIG`), the
// column dialog behind each window's "Configurar rejilla" (`UT_BRWCOLCONFIG`),
// and the rounded-outline drawing primitive (`ROUNDBOX`) that the program's
// own controls draw with.
#pragma once

#include <QString>
#include <optional>

class QPainter;

namespace kit {
class TXBrowse;
}

// Gives a grid the program's standard look: black text on white, the whole
// current row highlighted, light column dividers down the whole height, the
// record selector, a 24-pixel header and 20-pixel rows, no row dividers, no
// frozen or stretched column, the first column selected and shown.
void UT_BRWROWCONFIG(kit::TXBrowse* grid);

// The column dialog: shows, hides, reorders and resizes the grid's columns
// while the grid follows live. The grid's present layout is first written to
// section `Browse`, key `stateKey` of the settings file and kept; "&Cancelar"
// (or Esc, or the close box) puts that kept layout back, "&Aceptar" keeps
// every change. The last shown column of the grid cannot be hidden.
void UT_BRWCOLCONFIG(kit::TXBrowse* grid, const QString& stateKey);

// The dialog's title.
QString brwColConfigTitle();

// Draws the outline of a rounded rectangle from (left, top) to (right,
// bottom), the right and bottom edges excluded as the system's drawing calls
// do, with corners of the given width and height, a solid pen of the colour
// (0x00BBGGRR) and width (1 when not given) and no fill. The painter's pen
// and brush are put back afterwards. Returns false, drawing nothing, when the
// painter is missing or not painting.
bool ROUNDBOX(QPainter* dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight, int colour,
    std::optional<int> penWidth = std::nullopt);
