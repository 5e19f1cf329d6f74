// The music-discs window: the collection window of `musica.dbf` (alias MU),
// its tabs, grid keys, cover pane and empty-table guard. The window is the
// catalogue window every collection shares (collection/catalogue.h); this module holds
// the discs' description of it. The discs' commands take the window
// counter's label ("Discos: ") as their last argument.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

// The discs' description of the collection window.
const catalogue::Catalogue& discsCatalogue();

// Registered by registerCollections() (collections.h), which defines its
// entry points from it: `DISCOS` opens the window, `MUBARIMAGE` and
// `REFRESHMUIMAGE` make and refresh the cover pane's picture box, `MUTABS`
// and `MUTECLAS` handle the tabs and the grid's keys, `MUDBFVACIA` is the
// empty-table guard.

// Defines the discs' item commands by name: the form (`MUFORM`, `MUCLAVE`,
// `MUGETIMAGEN`, `MUZOOMIMAGEN`), the tracks (`MUCDFORM`, `MUCDBORRAR`),
// delete and return (`MUBORRAR`, `MUDEVOLVER`) and the search (`MUBUSCAR`).
// discsCatalogue() runs it once; calling it again defines them afresh.
void registerDiscsEntries();
