// The software window: the collection window of `software.dbf` (alias SO),
// its columns, tabs, grid keys, icon pane and empty-table guard. The window
// itself is the catalogue window every collection shares (collection/catalogue.h);
// this module holds the software's description of it and the names of the
// environments a program runs on.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

#include <QString>
#include <QStringList>

// The software's description of the collection window.
const catalogue::Catalogue& softwareCatalogue();

// The environments, in the order of their stored numbers 1 to 5: "DOS",
// "Windows", "Linux", "MacOS", "Otro".
const QStringList& softwareEnvironments();
// The name of a stored environment number: a stored 0 (a program saved
// before it had one) reads as the first name, "DOS"; a number outside the
// list (old or foreign data) reads as an empty text.
QString softwareEnvironmentName(double stored);

// Registered by registerCollections() (collections.h), which defines its
// entry points from it: `SOFTWARE` opens the window, `SOBARIMAGE` and
// `REFRESHSOIMAGE` make and refresh the icon pane's picture box, `SOTABS`
// and `SOTECLAS` handle the tabs and the grid's keys, `SODBFVACIA` is the
// empty-table guard.

// Defines the software's item commands by name: the form (`SOFORM`,
// `SOCLAVE`, `SOGETIMAGEN`, `SOZOOMIMAGEN`), delete and return (`SOBORRAR`,
// `SODEVOLVER`) and the search (`SOBUSCAR`). softwareCatalogue() runs it
// once; calling it again defines them afresh (tests that replaced them).
void registerSoftwareEntries();
