// The items list of a reference list (`AUEJEMPLARES`, `EDEJEMPLARES` ...):
// the catalogue items that cite the current entry, in title order, in the
// dialog `MA_EJEMPLARES`; a double click opens the catalogue's form on the
// item ("LIFORM" ... in mode "edt", given only the list's grid).
//
// The list reads the catalogue's tag keyed by the citing field and the
// title, scoped on the entry's name upper-cased and brought to the citing
// field's width (cut or blank-padded): exactly the items whose field holds
// the entry's name, as the name check and the cascades match it, and not
// the items of a longer name that begins with it.
// GUI thread only.
#pragma once

#include "reference/listwindows.h"

#include <string>

namespace kit {
class TXBrowse;
}

namespace reference {

// The scope key of the items citing `name` in a citing field `width` wide.
std::string itemsKey(const QString& name, int width);

// Puts the catalogue table of `window`'s items list on its tag with the
// scope of `name`; false (after the unexpected-error report) when the engine
// refused. The caller clears the scopes.
bool scopeItems(const ListWindow& window, const QString& name);

// `..EJEMPLARES`: the items list of the current entry; `grid` (the
// window's) takes the focus back afterwards.
void EJEMPLARES(const ListWindow& window, kit::TXBrowse* grid);

// Defines <prefix>EJEMPLARES.
void registerItemsEntries(const QString& prefix);

} // namespace reference
