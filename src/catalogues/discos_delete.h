// Deleting a music disc (`MUBORRAR`) and recording its return
// (`MUDEVOLVER`). Deleting lowers the usage counters of the entries the disc
// cites and deletes the disc's tracks with it; a lent disc cannot be
// deleted. A return empties the disc's borrower and loan date and removes
// its loan-book entry.
//
// GUI thread only.
#pragma once

#include <QString>

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

// `MUBORRAR`: deletes the current disc and its tracks after confirmation;
// `grid` is refreshed and focused afterwards, and with the window's `menu`
// the counter (with `label`) and the cover pane are refreshed too.
void MUBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// `MUDEVOLVER`: records the return of the current disc after confirmation.
void MUDEVOLVER();

// Defines "MUBORRAR" (grid, menu, label) and "MUDEVOLVER".
void registerDiscsDeleteEntries();
