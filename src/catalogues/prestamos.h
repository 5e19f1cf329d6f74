// The loan book window (`NOTAS`): the lent items of one kind (books "L",
// discs "D", videos "V", software "S") listed from `notas.dbf` (alias NO)
// in title order, with the return of the current entry's item and printing.
// The window is the collection window every catalogue shares (collection/catalogue.h),
// one description per kind; the software window keeps its settings under
// the books' keys. Enter, Delete and a double click record a return, Esc
// closes the window, no other key does anything.
//
// The entries are written by the catalogue forms and rebuilt by the
// re-index; this window only deletes an entry on a return, clearing the
// loan of its item in the item's own table (data/loanbook.h).
//
// GUI thread only.
#pragma once

#include "collection/catalogue.h"
#include "data/loanbook.h"

#include <QString>
#include <vector>

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

// The description of the loan book of kind `kind` ("L", "D", "V" or "S",
// any case); the books' for any other letter.
const catalogue::Catalogue& loansCatalogue(const QString& kind);
// The four, in ribbon order.
const std::vector<const catalogue::Catalogue*>& loanCatalogues();

// Per item type: the question of the return and the text shown when the
// item is no longer in its catalogue.
QString returnQuestion(loanbook::ItemType type);
QString itemNotFoundText(loanbook::ItemType type);

// `NODBFVACIA`: true, after the stop box "No hay ningún préstamo
// registrado.", when the current order of the loan book holds no entry.
bool NODBFVACIA();

// `NODEVOLVER`: asks whether to record the return of the current entry's
// item; yes clears exactly that item's borrower and loan date and deletes
// the entry (an entry whose item no longer exists is deleted with a
// message and clears nothing). The loan book moves to the next entry of the
// order (the last one when it was the last); then, in any case, the counter
// of `menu` is refreshed with `label` and the grid repainted and focused.
void NODEVOLVER(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label);

// `NOTECLAS`: the grid's keys (Windows virtual-key codes): Enter (13) and
// Delete (46) record a return, Esc (27) closes `window`.
void NOTECLAS(int vk, kit::TXBrowse* grid, ui::TVMenu* menu, QWidget* window, const QString& label);

// `NOREPARAR`: finishes a new loan and a return that a crash cut short (see
// loanbook::finishPendingLend and finishPendingReturn) on the open tables;
// run at start-up.
void NOREPARAR();

// Registers the four descriptions' entry points (done by
// registerCollections) and defines "NOTAS" (opening the window of the kind
// given), "NOTECLAS", "NODEVOLVER", "NODBFVACIA" and "NOREPARAR".
void registerLoanBookEntries();
