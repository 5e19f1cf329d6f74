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
#include <string>
#include <string_view>
#include <vector>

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
// on. A damaged table missing records its header counts opens without its
// index (whose keys of the lost records lead nowhere), in record order. True
// when the table is open and selected.
bool DB_OPEN(const QString& name, const QString& alias);

// `DB_OPENNOINDEX`: as DB_OPEN, but only the .dbf is required and no index
// is named; a .cdx of the same name still opens with the table as its
// structural index. An empty alias opens the table under its file name.
bool DB_OPENNOINDEX(const QString& name, const QString& alias = {});

// DB_OPENNOINDEX for a command that says the failures of many tables in one
// box: a failure is not said, nothing else is closed, and `cause` receives
// the engine's error (notFound for a missing file).
bool openNoIndexQuietly(const QString& name, const QString& alias, dbf::Status& cause);

// `DB_OPENALL`: opens the eighteen tables in their fixed order, stopping at
// the first failure (already reported), closing every work area and giving
// false. On success the disc media table is selected and no order is set.
// Leftovers of an interrupted restore, structure rebuild or renumbering are
// dealt with first, while no table is open; a renumbering that cannot be
// finished (said) opens nothing: false.
bool DB_OPENALL();

// DB_OPENALL without the tables under `later` (aliases, as DB_OPENALL opens
// them), for a re-index still building their tags, whose files are being
// written meanwhile: no leftovers are dealt with. openLater opens one of them
// afterwards as DB_OPENALL would have.
bool openAllBut(const std::vector<std::string>& later);
bool openLater(std::string_view alias);

// `DB_OPENALL` for the window whose own table is open under `own`: that
// table opens as DB_OPEN opens it (a failure is said, nothing stays open,
// false). Every other table that cannot be opened for writing (a damaged
// index, a read-only file, one held by another program) is opened for
// reading only where it can be (without its index when that is what fails)
// and left closed otherwise, without a word: the window works without it,
// and a command that needs to write to it says why it cannot
// (tableProblem). True with the window's table selected.
bool DB_OPENFORWINDOW(const QString& own);

// Why the table under `alias` could not be opened for writing by the last
// DB_OPENFORWINDOW: the text its failure box would have shown (the file,
// the cause, what helps). Empty when it opened sound.
QString tableProblem(const QString& alias);

// `DB_PACK`: removes the records flagged as deleted from the current table
// for good (its open tags are brought up to date). An engine error is said
// with its cause (datacmd/causes.h); the table's file is then as it was.
void DB_PACK();

// The messages of a failed open: a missing file, and a file that could not
// be opened (`file` names it; with `indexAtFault` it is the table's index).
QString missingFileMessage();
QString openErrorMessage(const QString& file, const dbf::Status& error, bool indexAtFault = false);
