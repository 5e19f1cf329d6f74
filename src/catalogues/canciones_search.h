// The songs' search (`CNBUSCAR`): one prompt per order tab of the songs
// window (no tab: the title), the scan of the songs (`CNWILDSEEK`) and the
// results list (`CNENCONTRADOS`), on the catalogue search of itemsearch.h.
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

namespace songs {

// `CNBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter key of the grid; nothing opens when Ctrl or Alt was held with
// it). With a command menu its counter is rewritten with `label`.
void CNBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {}, const QString& label = {});

// `CNWILDSEEK`: the songs whose field of tab `tab` contains `text`
// (upper-cased, without trailing blanks), sorted by title. No rows for a
// tab outside 0 to 5.
std::vector<itemsearch::Row> CNWILDSEEK(int tab, const QString& text);

// `CNENCONTRADOS`: the results list; true when accepted.
bool CNENCONTRADOS(const std::vector<itemsearch::Row>& rows);

// Defines "CNBUSCAR" (grid, menu, tab, pre-typed key[, label]).
void registerSongsSearchEntries();

} // namespace songs
