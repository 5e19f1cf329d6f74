// The structure rebuild (`UT_ACTUALIZAR`) and its worker (`UT_CREARDBF`):
// every table of the data folder made again with the structure of schema.h,
// the records of the old tables carried over, under the progress dialog
// "UT_INDEXAR_ES" that names each table as it is rebuilt.
//
// The rebuild never deletes a table before its replacement is complete
// (structure.h). A table that cannot be rebuilt keeps its old files, index
// included, and the others are still rebuilt; one error box names every
// such table with its cause and what helps, and the re-index that every caller runs next leaves
// it as it is (lastRebuildFailures). A table whose memo file is missing keeps
// every other field; a warning names it once the run is over.
//
// Thread-safety: GUI thread only.
#pragma once

#include "data/structure.h"

#include <QString>
#include <vector>

class QLabel;
class QProgressBar;
namespace kit {
class ProgressDialog;
}

// `UT_CREARDBF`: rebuilds the tables of `folder` in order, writing each
// table's label into `label` and letting pending messages through; `meter`
// is not advanced. Shows the wait cursor while it runs. Returns what
// happened (the tables that failed, the tables whose memos were lost).
data::RebuildOutcome UT_CREARDBF(
    kit::ProgressDialog* dialog, const QString& folder, QLabel* label, QProgressBar* meter);

// `UT_ACTUALIZAR`: the structure rebuild command. Refused silently (false)
// while a dialog is open over the collection window, which is closed
// otherwise. When a table's memo file is missing, the user is asked first
// (the file named, and what would be lost); on yes every file of the data
// folder is copied into a dated folder of the program folder, named in the
// question, before anything is rewritten; on no, or when the copy fails,
// nothing is rewritten and every table counts as one the rebuild could not
// rebuild, so the re-index after it leaves them all as they are. Runs the
// worker under the progress dialog, then says what went wrong, if
// anything. True when every table was rebuilt.
bool UT_ACTUALIZAR();

// True when the last rebuild met a table that could not be rebuilt; those
// tables, which the re-index that follows leaves as they are (files and
// index). The re-index forgets them once it has run, so a later re-index
// on its own indexes every table again.
bool lastRebuildFailed();
const std::vector<const data::TableDef*>& lastRebuildFailures();
void forgetRebuildFailures();

// The box of the tables a rebuild could not rebuild, all of them in one:
// each named with its cause, what was done, and what helps.
QString rebuildFailuresMessage(const std::vector<data::TableFailure>& failures);
// For boxes naming several failed tables: one line per cause naming the
// tables ("- \"a.dbf\" (label), \"b.dbf\": cause.\r\n"), and what helps,
// each remedy once.
QString failedTablesLines(const std::vector<data::TableFailure>& failures);
QString failedTablesRemedies(const std::vector<data::TableFailure>& failures);
// Whether every failure has the same cause.
bool oneCause(const std::vector<data::TableFailure>& failures);
// The message of lost memos.
QString lostMemosMessage(const std::vector<const data::TableDef*>& tables);
