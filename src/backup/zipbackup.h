// Backup and restore of the data folder as zip archives (`ZIPBACKUP`,
// `ZIPRESTORE`): the files concerned in a list, the archive's name asked
// for, the work done in a progress dialog. A restore is followed by the
// structure rebuild and the re-index; the restored files bear a mark until
// both have run, so that a program ended in between finishes them at its
// next start.
#pragma once

#include "platform/zip/archive.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QLabel;
class QProgressBar;

// The commands of the ribbon's "Copiar" and "Restaurar".
void ZIPBACKUP();
void ZIPRESTORE();

// `ZIPRESTOREPENDIENTE`, run at start-up before anything reads the tables:
// a restore whose files all stand but whose structure rebuild and re-index
// never ran to their end (the program was ended first, or they failed) is
// finished now (the re-index alone when the rebuild had run), and the user
// told in one box how far it had got and that it is finished, or that it
// could not be (the rebuild and the re-index have said why; the next start
// tries again). A restore killed or failed while it swapped its files in is
// undone instead, and that told; one whose undo the disk still refuses is
// told, and nothing follows it. True when a restore was finished.
bool ZIPRESTOREPENDIENTE();

// The default archive: backup folder + yyyymmdd + ".ZIP".
QString defaultBackupName(const QString& backupFolder, const QDate& day);
// A name chosen in the file dialog: trimmed, ".zip" added without extension.
QString backupNameFromDialog(const QString& chosen);

// The rows the backup dialog lists for a folder's files (name, size, date),
// sorted by upper-cased name, and the work list in the folder's order.
struct BackupFiles {
    QStringList paths; // full paths, in the folder's listing order
    QList<QVariantList> rows; // name, size, modification date; sorted
    qint64 totalBytes = 0;
};
BackupFiles listBackupFiles(const QString& folder);

// The rows the restore dialog lists for an archive's members (a blank and
// the name, the size in KB through "@E 999,999,999 ", a blank and the date);
// false when the archive cannot be listed.
bool listArchiveRows(const QString& archive, QList<QVariantList>& rows, int& members);

// The work of the progress dialogs: true on success. The bar and the text
// control follow the files (either may be null). A backup that fails leaves
// an archive of that name as it was; `failure` then says why, for the user.
// A backup that stands names in `leftOut` the files it could not read and
// left out. A restore replaces every file of the archive or, failing, none;
// `outcome` then says why.
bool DOMAKEZIP(QProgressBar* meter, const QString& archive, const QStringList& files, QLabel* text,
    QString* failure = nullptr, QStringList* leftOut = nullptr);
bool DOMAKEUNZIP(QProgressBar* meter, const QString& archive, const QString& folder, int members, QLabel* text,
    kzip::ExtractResult* outcome = nullptr);

// What tells the user why a backup of `archive` failed: the file or folder
// at fault and the cause the system gave (a full disk, a read-only disk, a
// folder without permission, a table another program holds), each in its
// own words, and what to do about it.
QString backupFailureReason(const kzip::CreateResult& result, const QString& archive);

// The sentence that tells the user why a restore of `archive` into `folder`
// failed, naming the member, the folder's file or the folder at fault.
QString restoreFailureReason(const kzip::ExtractResult& result, const QString& archive, const QString& folder);

// Defines the entry points "ZIPBACKUP", "ZIPRESTORE" and "ZIPRESTOREPENDIENTE".
void registerBackupEntries();
