// The internet-addresses window: the collection window of `internet.dbf`
// (alias IN), its tabs, grid keys and empty-table guard, with the second
// menu "Importar y Exportar" in place of a picture pane. Beside the books'
// commands the window copies the current address to the clipboard, visits
// it in the web browser and writes a mail to its e-mail address.
//
// Visiting and mailing go through GOWEB and GOMAIL, which hand a link to the
// desktop (kit::openUrl, which tests replace with a recorder) only when the
// program's one address rule (shell/addresslink.h) accepts it; nothing else
// is ever started.
//
// GUI thread only.
#pragma once

#include "collection/catalogue.h"

class QClipboard;
namespace kit {
class TXBrowse;
}

// The internet addresses' description of the collection window.
const catalogue::Catalogue& internetCatalogue();

// Registered by registerCollections() (collections.h), which defines its
// entry points from it: `INTERNET` opens the window, `INTABS` and
// `INTECLAS` handle the tabs and the grid's keys, `INDBFVACIA` is the
// empty-table guard.

// `INCOPY`: puts the current address (`INDIRECC` without trailing blanks) on
// `clipboard`, says so, and gives `grid` the focus. Nothing happens when the
// table is empty (the guard's message is shown).
void INCOPY(kit::TXBrowse* grid, QClipboard* clipboard);

namespace internet {

// Opens `address` in the web browser when the address rule takes it as a
// page (or a mail address); otherwise an alert says why and nothing opens.
// True when the desktop took the link.
bool visitAddress(const QString& address);
// Opens a new message to `address` in the mail program when it is one plain
// mail address; otherwise an alert says why. True when the desktop took it.
bool writeMail(const QString& address);

} // namespace internet

// Defines the internet addresses' item commands by name: the form
// (`INFORM`, `INCLAVE`), the delete (`INBORRAR`), the search (`INBUSCAR`)
// and the copy (`INCOPY`). internetCatalogue() runs it once; calling it
// again defines them afresh (tests that replaced them).
void registerInternetEntries();
