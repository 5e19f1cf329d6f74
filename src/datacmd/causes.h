// What the user is told when a table fails: the cause, in Spanish, from the
// engine's error code (the engine's own detail text is English and never
// reaches a message box), and what helps in that case.
//
// Thread-safety: any thread (pure functions).
#pragma once

#include "platform/dbf/status.h"

#include <QString>

// What went wrong, as the end of a sentence ("está dañado", "lo tiene
// abierto otro programa ...").
QString failureCause(const dbf::Status& error);
// What the user can do about it, as a whole sentence.
QString failureRemedy(const dbf::Status& error);

// The box of a table that opened damaged (its header counts more records
// than the file holds, or its memo file is broken): it is named, and the
// user learns that it opened for reading only and what helps.
QString damagedTableMessage(const QString& file);
