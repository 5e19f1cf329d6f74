// Deleting a book (`LIBORRAR`) and recording its return (`LIDEVOLVER`), the
// two commands of the books window that act on the current book after a
// question. Deleting lowers the usage counters of the entries the book cites;
// a lent book cannot be deleted. A return empties the book's borrower and
// loan date and removes its loan-book entry.
//
// GUI thread only.
#pragma once

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

// `LIBORRAR`: deletes the current book after confirmation; `grid` is
// refreshed and focused afterwards, and with the window's `menu` the counter
// and the cover pane are refreshed too.
void LIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu);

// `LIDEVOLVER`: records the return of the current book after confirmation.
void LIDEVOLVER();

// Defines "LIBORRAR" (grid, menu) and "LIDEVOLVER".
void registerBooksDeleteEntries();
