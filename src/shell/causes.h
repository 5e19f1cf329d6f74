// What the user is told when a table fails: the cause, in Spanish, from the
// engine's error code (the engine's own detail text is English and never
// reaches a message box), and what helps in that case.
//
// Thread-safety: the message texts on any thread (pure functions); the
// report functions, which show boxes, on the GUI thread only.
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"

#include <QHash>
#include <QString>
#include <QStringList>

// What went wrong, as the end of a sentence ("está dañado", "lo tiene
// abierto otro programa ...").
QString failureCause(const dbf::Status& error);
// What the user can do about it, as a whole sentence.
QString failureRemedy(const dbf::Status& error);

// The box of a table that opened damaged (its header counts more records
// than the file holds, or its memo file is broken): it is named, and the
// user learns that it opened for reading only and what helps; with
// `inRecordOrder`, that its records are shown in the order they were saved
// in (its index is not used).
QString damagedTableMessage(const QString& file, bool inRecordOrder = false);

// The box of a command that would write to a table open for reading only
// (`file`, with `error` the reason it is, as checkWritable gives it).
QString readOnlyRefusal(const QString& file, const dbf::Status& error);

// Whether the last session of the program in the data folder ended without
// closing (a forced end, a power cut), as the start-up found it: records a
// table then holds past its header's count are the program's own unfinished
// write, and the two boxes below say so rather than blame another program.
void setLastSessionUnfinished(bool unfinished);
bool lastSessionUnfinished();

// The tables (by file name, "libros.dbf") whose header the last session,
// which ended normally, could not bring up to its records (a failed write),
// each with the whole records the file then held: when a table opens with
// that very number of records past its count, the two boxes below say that
// the program could not count them, rather than blame another program.
// Replaces what was set before.
void setHeadersLeftBehind(const QHash<QString, quint32>& wholeRecords);

// The box of a table whose record count did not agree with its file but
// that opened sound (`finding` as the engine made it at the opening): the
// file is named with what was found and what was done about it, and what
// helps. Empty when the count and the file agree.
QString countFindingMessage(const QString& file, const dbf::DbfFile::CountFinding& finding);

// The box of an index refused because its table holds records its header
// does not count (another program left the table open, or the program
// itself stopped while saving them): those records' keys may be missing, and a re-index makes the index with every
// record.
QString leftOpenIndexMessage(const QString& table, const QString& index, const dbf::DbfFile::CountFinding& finding);

// The box of an engine error met while working on open tables (a read, a
// move through an order, a write): the file the engine names, what went
// wrong and what helps. A damaged index sends the user to the re-index; a
// failure whose file the engine does not name speaks of the data files.
QString engineFailureMessage(const dbf::Status& error);

// The last table, index or memo file ("libros.fpt") the engine's text of
// `error` names, without its folder; empty when it names none.
QString failedFileName(const dbf::Status& error);

// failureCause with the file it befell as its subject, where the engine's
// text names one ("el fichero \"libros.dbf\" no se ha podido escribir: el
// disco está lleno"); failureCause alone where it names none.
QString namedFailureCause(const dbf::Status& error);

// The box of a command that could not be done because a table failed:
// `failed` says, as a whole sentence, what was not done ("No se han podido
// guardar los cambios del libro."), and after a blank line
// engineFailureMessage tells the file, the cause and what helps. Every
// caller that words its own failure builds the box with this (or with
// failureCause and failureRemedy), so the engine's own text, which is
// English, never reaches the user.
QString failureMessage(const QString& failed, const dbf::Status& error);

// Says engineFailureMessage in an error box, and writes `where` and the
// engine's own text to the error log. Every command the user gives hears of
// each of its failures: only a failure met while such a box is up, or one
// saying the very same as a box already shown for the same command (its
// follow-on errors: a command is what runs between two key or mouse presses
// of the user), is just logged. A damaged or missing file, which stays so
// until the user mends it and which every move through the lists meets
// again, is said once while the tables stay open.
void reportEngineFailure(const QString& where, const dbf::Status& error);

// Says failureMessage(`failed`, `error`) for a command that changes data
// (a save): told on every command, whatever the cause, only its follow-on
// errors and what fails while a box is up being just logged; `where` is
// logged with the engine's text.
void reportCommandFailure(const QString& failed, const QString& where, const dbf::Status& error);

// For what draws itself again and again without being asked (a grid, the
// window counter): its failure is said as reportEngineFailure says it, but
// once while the tables stay open, or it would come back on every paint.
void reportDisplayFailure(const QString& where, const dbf::Status& error);

// Writes `where` and the engine's text to the error log only (a failure the
// user has heard of in other words, or a clean-up after one).
void logEngineFailure(const QString& where, const dbf::Status& error);

// Forgets the failures said, so that they are said again (the tables were
// closed).
void forgetEngineFailures();

// The start-up's box after it mended what a crash (a forced end, a power
// cut) left half done: the crash is named, then each thing mended (a clause
// such as "se ha terminado de ...", without the final stop), one per line.
QString startRepairMessage(const QStringList& mended);
