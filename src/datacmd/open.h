// Opening the program's tables: one table with its compound index
// (`DB_OPEN`), one without asking for it (`DB_OPENNOINDEX`), all eighteen
// under their aliases (`DB_OPENALL`), and removing the deleted records of the
// current table for good (`DB_PACK`).
//
// Tables are found in the data folder (datacmd/areas.h) by name in any case and
// opened for exclusive use, each in a new work area that is selected after
// the open. Failures the user can act on are said in an error box and the
// result is false.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/dbf/status.h"

#include <QString>

// `DB_OPEN`: opens `name` ("Libros", any case, no extension) under `alias`
// with its .cdx file as its index. A missing .dbf or .cdx (or the memo file of
// a table that has memo fields): the error box says a file was not found and
// asks for a re-index; nothing is closed; false.
// A failed open: the error box names the file, the cause (held by another
// program, damaged, a damaged or half-changed index, a read-only file or
// folder ...) and what helps; every work area is closed; false. The index
// of a table holding records its header does not count is refused (it may
// lack their keys) and said as such, with the re-index as what helps. A
// table that opens damaged (it then opens for reading only), or whose file
// held more or fewer records than its header counts or a record cut short,
// is said once per file in a warning that names the file, and the open goes
// on. True when the table is open and selected.
bool DB_OPEN(const QString& name, const QString& alias);

// `DB_OPENNOINDEX`: as DB_OPEN, but only the .dbf is required and no index
// is named; a .cdx of the same name still opens with the table as its
// structural index. An empty alias opens the table under its file name.
bool DB_OPENNOINDEX(const QString& name, const QString& alias = {});

// `DB_OPENALL`: opens the eighteen tables in their fixed order, stopping at
// the first failure (already reported), closing every work area and giving
// false. On success the disc media table is selected and no order is set.
// Leftovers of an interrupted structure rebuild are dealt with first, while
// no table is open.
bool DB_OPENALL();

// `DB_PACK`: removes the records flagged as deleted from the current table
// for good (its open tags are brought up to date). An engine error reaches
// the error dialog and log; the table's file is then as it was.
void DB_PACK();

// The messages of a failed open: a missing file, and a file that could not
// be opened (`file` names it; with `indexAtFault` it is the table's index).
QString missingFileMessage();
QString openErrorMessage(const QString& file, const dbf::Status& error, bool indexAtFault = false);
