// The import of an older version's data folder (`UTIMPORTARVERSION`): its
// tables and memo files replace the present ones, and the structure rebuild
// and the re-index (with its integrity pass) bring them to the present
// structure and form; the success message comes after both, and only when
// both ran to their end.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;

void UTIMPORTARVERSION();

// The work of the progress dialog: copies the old folder's *.dbf, *.dbt and
// *.fpt files (any case, written in lower case) into the data folder in place
// of its files. Nothing is deleted until every file has been copied whole
// beside the data and moved into place: the present files are set aside
// first and put back on failure. `Failed`: `error` says why and the data
// folder is as it was. `FailedNotRestored`: some present files could not be
// put back; `error` ends with the folder that still holds them. Either
// control may be null.
enum class ImportOutcome { Done, NoTables, SameFolder, Failed, FailedNotRestored };
ImportOutcome importOldData(
    const QString& oldFolder, const QString& dataFolder, QProgressBar* meter, QLabel* text, QString* error = nullptr);

// Defines the entry point "UTIMPORTARVERSION".
void registerImportEntries();
