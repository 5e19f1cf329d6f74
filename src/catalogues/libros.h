// The books window: the collection window of `libros.dbf` (alias LI), its
// tabs, grid keys, cover pane and empty-table guard. The window itself is
// the catalogue window every collection shares (catalogue.h); this module
// holds the books' description of it and the books' names for its steps.
// GUI thread only.
#pragma once

#include "catalogues/catalogue.h"

namespace kit {
class TXBrowse;
}
namespace ui {
class TFsdi;
class TVMenu;
}

// The books' description of the collection window.
const catalogue::Catalogue& booksCatalogue();

// `LIBROS`: opens the books window (the ribbon's books button).
void LIBROS();
// `LIBARIMAGE`: makes the cover pane's picture box (split value `split`)
// and shows the current book's cover.
void LIBARIMAGE(ui::TVMenu* pane, double split);
// `REFRESHLIIMAGE`: shows the current book's cover, or hides the box when
// the book has none (or its file does not exist).
void REFRESHLIIMAGE();
// `LITABS`: selects the order of tab `tab` (outside 1 to 12: no change of
// order), refreshes the grid and the window counter.
void LITABS(kit::TXBrowse* grid, int tab, ui::TVMenu* menu);
// `LITECLAS`: the books grid's key handler (Windows virtual-key codes).
void LITECLAS(int key, kit::TXBrowse* grid, ui::TVMenu* menu, int tab, ui::TFsdi* window);
// `LIDBFVACIA`: true, after "No hay ningún libro registrado.", when the
// books table has no current book in its current order.
bool LIDBFVACIA();

// Defines the books' entry points ("LIBROS").
void registerBooksEntries();
