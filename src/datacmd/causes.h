// What the user is told when a table fails: the cause, in Spanish, from the
// engine's error code (the engine's own detail text is English and never
// reaches a message box), and what helps in that case.
//
// Thread-safety: any thread (pure functions).
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"

#include <QString>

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

// The box of a table whose record count did not agree with its file but
// that opened sound (`finding` as the engine made it at the opening): the
// file is named with what was found and what was done about it, and what
// helps. Empty when the count and the file agree.
QString countFindingMessage(const QString& file, const dbf::DbfFile::CountFinding& finding);

// The box of an index refused because its table holds records its header
// does not count (another program left the table open): those records'
// keys may be missing, and a re-index makes the index with every record.
QString leftOpenIndexMessage(const QString& table, const QString& index, const dbf::DbfFile::CountFinding& finding);

// The box of an engine error met while working on open tables (a read, a
// move through an order, a write): the file the engine names, what went
// wrong and what helps. A damaged index sends the user to the re-index; a
// failure whose file the engine does not name speaks of the data files.
QString engineFailureMessage(const dbf::Status& error);

// Says engineFailureMessage in an error box, and writes `where` and the
// engine's own text to the error log. The same failure is said once while
// the tables stay open (a grid meets it again on every paint); one met
// while such a box is up is only logged.
void reportEngineFailure(const QString& where, const dbf::Status& error);

// Forgets the failures said, so that they are said again (the tables were
// closed).
void forgetEngineFailures();
