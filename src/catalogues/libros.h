// The books window: the collection window of `libros.dbf` (alias LI), its
// tabs, grid keys, cover pane and empty-table guard. The window itself is
// the catalogue window every collection shares (collection/catalogue.h); this module
// holds the books' description of it.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

// The books' description of the collection window.
const catalogue::Catalogue& booksCatalogue();

// Registered by registerCollections() (collections.h), which defines its
// entry points from it: `LIBROS` opens the window, `LIBARIMAGE` and
// `REFRESHLIIMAGE` make and refresh the cover pane's picture box, `LITABS`
// and `LITECLAS` handle the tabs and the grid's keys, `LIDBFVACIA` is the
// empty-table guard.

// Defines the books' item commands by name: the form (`LIFORM`, `LICLAVE`,
// `LIGETIMAGEN`, `LIZOOMIMAGEN`), delete and return (`LIBORRAR`,
// `LIDEVOLVER`) and the search (`LIBUSCAR`). booksCatalogue() runs it once;
// calling it again defines them afresh (tests that replaced them).
void registerBooksEntries();
