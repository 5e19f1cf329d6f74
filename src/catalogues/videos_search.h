// The videos' search (`VIBUSCAR`): one prompt per order tab of the videos
// window, the scan of the videos (`VIWILDSEEK`) and the results list
// (`VIEJEMPLARES`), on the catalogue search of itemsearch.h. The year tab
// matches when the text is contained in the year written in four
// characters ("99" finds 1999 and 2099, "0" also the videos without a year).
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

// `VIBUSCAR`: the search of tab `tab`, pre-typed with `preTyped` when given
// (a letter key of the grid; nothing opens when Ctrl or Alt was held with
// it). Afterwards the tab's order is selected again, the counter rewritten
// with `label` and the cover pane refreshed.
void VIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped = {}, const QString& label = {});

// `VIWILDSEEK`: the videos that match `text` (upper-cased without trailing
// blanks; for dates the eight digits) for tab `tab`, as rows of title,
// subject and director sorted by the title. No rows for a tab outside 1 to 14.
std::vector<itemsearch::Row> VIWILDSEEK(int tab, const QString& text);

// `VIEJEMPLARES`: the results list; true when accepted.
bool VIEJEMPLARES(const std::vector<itemsearch::Row>& rows);

// Defines "VIBUSCAR" (grid, menu, tab, pre-typed key, label).
void registerVideosSearchEntries();
