// The books' search (`LIBUSCAR`): one prompt per order tab of the books
// window, the scan of the books (`LIWILDSEEK`) and the results list
// (`LIENCONTRADOS`), on the catalogue search of itemsearch.h.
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

// `LIBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter or digit key of the grid; nothing opens when Ctrl or Alt was
// held with it).
void LIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {});

// `LIWILDSEEK`: the books that match `text` (upper-cased without trailing
// blanks; for dates the eight digits) for tab `tab`, sorted by their first
// column. No rows for a tab outside 1 to 12.
std::vector<itemsearch::Row> LIWILDSEEK(int tab, const QString& text);

// `LIENCONTRADOS`: the results list; true when accepted.
bool LIENCONTRADOS(const std::vector<itemsearch::Row>& rows);

// Defines "LIBUSCAR" (grid, menu, tab, pre-typed key).
void registerBooksSearchEntries();
