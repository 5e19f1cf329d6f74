// The import of an older version's data folder (`UTIMPORTARVERSION`): its
// tables and memo files replace the present ones, brought to the present
// structure and form by the structure rebuild and the re-index (with its
// integrity pass).
//
// The present files are not touched until the old tables have been copied,
// rebuilt and re-indexed in a folder of their own beside the data
// (".importacion"): a table that cannot be read stops the import there. Only
// then do the new files take the place of the present ones, each renamed
// over its present file; until that has ended, the present files are kept
// (linked) in a second folder beside the data, and any failure puts them
// back, byte for byte. The user is told which happened, truly.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;

void UTIMPORTARVERSION();

// `Failed`: `error` says why and the data folder is as it was.
// `FailedNotRestored`: some present files could not be put back; `error`
// ends with the folder that still holds them.
enum class ImportOutcome { Done, NoTables, SameFolder, Failed, FailedNotRestored };

// The folder beside the data where the old tables are made ready.
QString importStagingFolder(const QString& dataFolder);

// Copies the old folder's *.dbf, *.dbt and *.fpt files (any case, written in
// lower case) into the staging folder, made afresh. The data folder's own
// files are not touched. Either control may be null.
ImportOutcome stageOldData(
    const QString& oldFolder, const QString& dataFolder, QProgressBar* meter, QLabel* text, QString* error = nullptr);

// Puts every file of the staging folder in the data folder, in place of the
// present files (a present file the staging folder has no file of the name
// for is removed). `Done`, or the data folder as it was (see ImportOutcome).
// A present file that another program or another copy of this one holds
// open (the table engine's lock) refuses the import before anything
// changes. The staging folder is gone afterwards.
ImportOutcome swapInStagedData(const QString& dataFolder, QString* error = nullptr);

// Puts back the present files of an import that a crash or a kill cut short
// while it replaced them (the folder set aside still bears its mark), and
// removes the staged copies. `Restored`: the files are as before the import;
// `NotRestored`: one could not be moved and is still in the folder set aside
// (tried again at the next start).
enum class InterruptedImport { None, Restored, NotRestored };
InterruptedImport settleInterruptedImport(const QString& dataFolder);

// Removes the staging folder and what it holds.
void dropStagedData(const QString& dataFolder);

// Defines the entry point "UTIMPORTARVERSION".
void registerImportEntries();
