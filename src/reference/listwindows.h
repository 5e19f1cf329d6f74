// The windows of the reference lists (persons, publishers, collections,
// subjects, locations, languages, disc media, leisure categories, the
// address book's owners and contacts, purchase centres), one per list and
// kind, and what those windows offer
// beyond the list's data: the grid's columns, the command menu, the search's
// results list, the items list of the current entry and the printed list.
//
// Everything here is data added to a list's description (reflists.h): one
// `ListWindow` per list and kind, built from its `RefList` and a few values
// per table. What differs from one kind to the next is said once: by the
// list's description where it is the list's own (a kind of person's words,
// its items list's tag and grid state), by its catalogue's declaration
// (data/catalogues.h), found by the list's kind, where it is the
// catalogue's (its words for a subject, a publisher, its volumes; what an
// items list shows of it: table, code and title fields, names). The window
// itself is the generic collection window (collection/catalogue.h) driven
// by the `catalogue::Catalogue` that windowCatalogue() makes from a
// `ListWindow`; the search, items list and printed list are generic code
// over the same descriptions (listsearch.h, listitems.h, listprint.h).
//
// All descriptions are constant and live for the whole program.
// GUI thread only.
#pragma once

#include "collection/catalogue.h"
#include "reference/reflists.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace dbf {
class Table;
}

namespace reference {

// A column of a grid: header, field, width in pixels.
struct GridColumn {
    QString header;
    QString field;
    int width = 80;
    bool number = false; // a numeric field, shown as text in its width
    bool date = false; // a date, in the date format
    // A memo: its first line, cut to `cut` characters; 0 for a plain field.
    int cut = 0;
};

// The items of a catalogue that cite the current entry.
struct ItemsList {
    QString alias; // the catalogue's table ("LI")
    QString tag; // its tag keyed by the citing field, then the title ("AUTOR")
    QString field; // the citing field the tag begins with ("LIAUTOR")
    QString caption; // the list's title before the entry's name ("Libros de")
    QString settingsPrefix; // the grid's state in section Browse ("AuExtEjLi-")
    std::vector<GridColumn> columns;
    QString form; // the catalogue's form, opened in mode "edt" ("LIFORM")
};

// A column of the printed list, as the report dialog takes it.
struct PrintColumn {
    QString field;
    QString title;
    int width = 20; // characters
    QString picture = QStringLiteral("NO");
    bool total = false;
};

struct ListWindow {
    const RefList* list = nullptr;

    // The window.
    QString title; // the container's title; empty: the list's label
    std::vector<GridColumn> columns;
    QString firstItem; // "Nuevo" or "Nueva"
    QString tabPrompt; // " Nombre ", with its blank before and after
    QString webField, mailField; // "Visitar sitio web" / "Enviar e-mail"; empty: no such items
    QString itemsCaption; // "Ver libros"
    QString itemsBitmap; // "16_libros"
    bool tabGoesTop = false; // the tab handler (and so the opening) goes to the first entry
    bool recnoWithinKeys = false; // a stored record number above the key count is not used
    QString gridConfigKey; // the column dialog's key; empty: the window's own
    // Not empty: the counter stands alone in a strip (the table's alias
    // before the numbers) above the command menu titled with this text.
    QString commandMenuTitle;
    // The stored order is never applied and is written back as it was read;
    // its default.
    bool keepStoredOrder = false;
    int defaultOrder = 1;

    // The search and its results list.
    QString searchLabel; // beside the search text ("Nombre:")
    // The search only positions the grid on the first entry whose name
    // begins with the text; there is no scan and no results list.
    bool seekSearch = false;
    QStringList scanFields; // the row values after the name (the name first, not listed)
    QStringList resultHeaders; // one per shown value, the name's first
    QList<int> resultWidths;

    ItemsList items; // no alias: the list has no items list
    std::vector<PrintColumn> print;
    // The printed list stops on an empty list; otherwise an empty list
    // prints as an empty report.
    bool printGuard = true;

    bool hasItems() const { return !items.alias.isEmpty(); }
    // What the window's counter shows before the numbers ("Escritores: ");
    // empty for a window whose counter shows the table's alias.
    QString counterLabel() const;
    // The list's kind as its commands take it: one letter, or empty for a
    // table of one list.
    QString kindText() const;
};

// Every list's window, in the order of refLists().
const std::vector<ListWindow>& listWindows();
// The window of the list whose function prefix (or alias) is `prefix`, of
// kind `kind`, both in any case; nullptr when there is none.
const ListWindow* findListWindow(const QString& prefix, QChar kind);
// The same from a kind given as text ("E", any case). An empty or blank
// text finds the window of a table of one list, and of nothing else.
const ListWindow* findListWindow(const QString& prefix, const QString& kind);

// The list's table in the program's work areas; nullptr when it is not open.
dbf::Table* listTable(const RefList& list);
// The empty-list guard (`<prefix>DBFVACIA`): true, after the list's
// empty-list message, when the list's table has no key at its current
// position in its current order (no entry of the kind, or the pointer past
// the end); false, silently, otherwise.
bool emptyListGuard(const RefList& list);
// The name of the current entry without its trailing blanks.
QString currentName(const RefList& list);

// The collection-window description of a list's window. Its commands reach
// the list's entry points by name with the list's prefix (AUFORM, AUBUSCAR,
// AUEJEMPLARES ...), each given the kind.
catalogue::Catalogue windowCatalogue(const ListWindow& window);
// The descriptions of every list's window, made once (they live for the
// whole program, as registerCatalogue requires).
const std::vector<catalogue::Catalogue>& windowCatalogues();

// Registers the windows of every list and kind through `registerWindow`
// (catalogue::registerCatalogue: the entry `AUTORES` with its kind opens
// the writers' window ...) and defines the entry points of the search, the
// results list, the items list and the printed list of every list:
//   <prefix>BUSCAR(grid, menu, letter, kind, label)
//   <prefix>WILDSEEK(kind, text) -> the rows, a list of QVariantLists
//   <prefix>ENCONTRADOS(rows, owner, kind)
//   <prefix>EJEMPLARES(grid, kind)   (only the lists with an items list)
//   <prefix>IMPRIMIR(grid, kind)
// The lists of a table of one list (languages, disc media) take no kind:
// every later argument comes one place earlier (IDBUSCAR(grid, menu,
// letter, label), IDWILDSEEK(text), IDENCONTRADOS(rows, owner),
// IDIMPRIMIR(grid)).
// Called once at start-up. The application passes the catalogue's
// registration, which lives above this module.
void registerListWindows(const std::function<void(const catalogue::Catalogue&)>& registerWindow);

} // namespace reference
