// Deleting a video (`VIBORRAR`) and recording its return (`VIDEVOLVER`), the
// two commands of the videos window that act on the current video after a
// question. Deleting lowers the usage counters of the eight entries the video
// counts in; a lent video cannot be deleted. A return empties the video's
// borrower and loan date and removes its loan-book entry (type 3, found by
// the video's stored code).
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

// `VIBORRAR`: deletes the current video after confirmation; `grid` is
// refreshed and focused afterwards, and with the window's `menu` the counter
// (with `label`) and the cover pane are refreshed too.
void VIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// `VIDEVOLVER`: records the return of the current video after confirmation.
void VIDEVOLVER();

// Defines "VIBORRAR" (grid, menu, label) and "VIDEVOLVER".
void registerVideosDeleteEntries();
