// The discs' search (`MUBUSCAR`): one prompt per order tab of the discs
// window, the scan of the discs (`MUWILDSEEK`) and the results list
// (`MUENCONTRADOS`), on the catalogue search of itemsearch.h.
//
// GUI thread only.
#pragma once

#include "catalogues/itemsearch.h"

#include <QString>
#include <vector>

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

// `MUBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter key of the grid; nothing opens when Ctrl or Alt was held with
// it). The counter is rewritten with `label`.
void MUBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {}, const QString& label = {});

// `MUWILDSEEK`: the discs that match `text` (upper-cased without trailing
// blanks; for dates the eight digits) for tab `tab`, sorted by title. No rows
// for a tab outside 1 to 13.
std::vector<itemsearch::Row> MUWILDSEEK(int tab, const QString& text);

// `MUENCONTRADOS`: the results list; true when accepted.
bool MUENCONTRADOS(const std::vector<itemsearch::Row>& rows);

// Defines "MUBUSCAR" (grid, menu, tab, pre-typed key, label).
void registerDiscsSearchEntries();
