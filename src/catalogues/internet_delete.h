// Deleting an internet address (`INBORRAR`) after a question. An address is
// never lent, so nothing stops the delete; the counter of its subject (an
// internet subject, kind I) goes down by one.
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

// `INBORRAR`: deletes the current address after confirmation; `grid` is
// refreshed and focused afterwards, and with the window's `menu` the counter
// is refreshed too. `label` is the counter's label (the window's own is used).
void INBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// Defines "INBORRAR" (grid, menu, label).
void registerInternetDeleteEntries();
