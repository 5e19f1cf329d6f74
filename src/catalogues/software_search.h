// The software's search (`SOBUSCAR`): one prompt per order tab of the
// software window, the scan of the programs (`SOWILDSEEK`) and the results
// list (`SOENCONTRADOS`), on the catalogue search of itemsearch.h.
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

// The prompt of tab `tab` (1 to 8); an empty prompt outside them.
itemsearch::Prompt softwareSearchPrompt(int tab);

// `SOBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter key of the grid; nothing opens when Ctrl or Alt was held with
// it).
void SOBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {}, const QString& label = {});

// `SOWILDSEEK`: the programs that match `text` (upper-cased without trailing
// blanks; for dates the eight digits) for tab `tab`: each row holds the
// name, the subject and the first 30 characters of the description, sorted
// by the name. No rows for a tab outside 1 to 8.
std::vector<itemsearch::Row> SOWILDSEEK(int tab, const QString& text);

// `SOENCONTRADOS`: the results list; true when accepted.
bool SOENCONTRADOS(const std::vector<itemsearch::Row>& rows);

// Defines "SOBUSCAR" (grid, menu, tab, pre-typed key, label).
void registerSoftwareSearchEntries();
