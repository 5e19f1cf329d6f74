// Deleting a program (`SOBORRAR`) and recording its return (`SODEVOLVER`),
// the two commands of the software window that act on the current program
// after a question. Deleting lowers the usage counters of the subject,
// location and company the program cites; a lent program cannot be deleted.
// A return empties the program's borrower and loan date and removes its
// loan-book entry (item type 4).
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

// `SOBORRAR`: deletes the current program after confirmation; `grid` is
// refreshed and focused afterwards, and with the window's `menu` the counter
// and the icon pane are refreshed too.
void SOBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// `SODEVOLVER`: records the return of the current program after confirmation.
void SODEVOLVER();

// Defines "SOBORRAR" (grid, menu, label) and "SODEVOLVER".
void registerSoftwareDeleteEntries();
