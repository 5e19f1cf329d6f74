// The videos window: the collection window of `videos.dbf` (alias VI), its
// columns, fourteen order tabs, grid keys, cover pane and empty-table guard.
// The window itself is the catalogue window every collection shares
// (collection/catalogue.h); this module holds the videos' description of it and the
// support names the window, the form and the printouts show.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

#include <QString>
#include <QStringList>

// The videos' description of the collection window.
const catalogue::Catalogue& videosCatalogue();

// The supports a video is kept on, in the order `VISOPORTE` numbers them
// from 1; 0 means none was chosen.
const QStringList& videoSupports();
// The support name of a stored `VISOPORTE`: empty for 0 and for any value
// outside the list.
QString videoSupportName(double stored);

// Defines the videos' item commands by name: the form (`VIFORM`, `VICLAVE`,
// `VIGETIMAGEN`, `VIZOOMIMAGEN`), delete and return (`VIBORRAR`,
// `VIDEVOLVER`) and the search (`VIBUSCAR`). videosCatalogue() runs it once;
// calling it again defines them afresh (tests that replaced them).
// Registered by registerCollections() (collections.h), which defines the
// window's own entry points from the description: `VIDEOS`, `VIBARIMAGE`,
// `REFRESHVIIMAGE`, `VITABS`, `VITECLAS`, `VIDBFVACIA`.
void registerVideosEntries();
