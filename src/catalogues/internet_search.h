// The internet addresses' search (`INBUSCAR`): one prompt per order tab of
// the window, the scan of the addresses (`INWILDSEEK`) and the results list
// (`INENCONTRADOS`), on the catalogue search of itemsearch.h.
//
// GUI thread only.
#pragma once

#include "catalogues/itemsearch.h"

#include <QString>
#include <vector>

class QWidget;
namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

// `INBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter key of the grid; nothing opens when Ctrl or Alt was held with
// it). `label` is the counter's label (the window's own is used).
void INBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {}, const QString& label = {});

// `INWILDSEEK`: the addresses whose field of tab `tab` contains `text`
// (upper-cased without trailing blanks; for the visit date, digits of its
// "yyyymmdd"), as rows of title, subject and address sorted by the title.
// No rows for an empty text or a tab outside 1 to 9.
std::vector<itemsearch::Row> INWILDSEEK(int tab, const QString& text);

// `INENCONTRADOS`: the results list; true when accepted.
bool INENCONTRADOS(const std::vector<itemsearch::Row>& rows);

// Defines "INBUSCAR" (grid, menu, tab, pre-typed key, label).
void registerInternetSearchEntries();
