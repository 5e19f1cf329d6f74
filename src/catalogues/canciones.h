// The songs window: the collection window of `cancion.dbf` (alias CN), its
// tabs, grid keys and empty-table guard. A song has no picture, so the
// window has only its command menu beside the grid. The window itself is the
// catalogue window every collection shares (collection/catalogue.h); this module holds
// the songs' description of it.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

// The songs' description of the collection window.
const catalogue::Catalogue& songsCatalogue();

// Registered by registerCollections() (collections.h), which defines its
// entry points from it: `CANCIONES` opens the window, `CNTABS` and
// `CNTECLAS` handle the tabs and the grid's keys, `CNDBFVACIA` is the
// empty-table guard.

// Defines the songs' item commands by name: the form, title check and picker
// (`CNFORM`, `CNCLAVE`, `CNTABAUX`), delete (`CNBORRAR`) and the search
// (`CNBUSCAR`). songsCatalogue() runs it once; calling it again defines them
// afresh (tests that replaced them).
void registerSongsEntries();
