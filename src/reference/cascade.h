// The rename and delete cascades of the reference lists (`AUR`, `AUDELR`,
// `EDR`, `EDDELR` ... one pair per list, driven by its description): a
// renamed entry's new name is written into every field that cites it, a
// deleted entry's citing fields are blanked, in every table the list's
// description names, and nothing else is touched.
//
// A cascade is never left half-applied. Before it starts, the pending change
// (list, kind, entry, old and new name) is written to a small journal file in
// the data folder and synced; it is removed once every table is committed.
// The start-up calls finishPendingCascade() after opening the tables, which
// finishes a cascade that a crash interrupted. Running a cascade again is
// harmless: records already changed no longer hold the old name. The entry is
// found by its journalled record number while that record still is the
// list's entry holding the old name, otherwise (records renumbered by a
// structure upgrade or a pack since) by the old name within its list.
//
// GUI thread only: the cascades work on the program's work areas, and the
// whole operations show the wait message.
#pragma once

#include "platform/dbf/status.h"
#include "reference/reflists.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace reference {

// One change of a list entry, as the journal keeps it.
struct PendingCascade {
    QString alias;
    QChar kind;
    bool remove = false; // delete: blank the citing fields; otherwise rename
    std::uint32_t entry = 0; // the list entry's record number (0: none)
    QString oldName;
    QString newName; // empty for a delete
};

// Where the journal lives: beside the tables, in the data folder.
std::filesystem::path journalPath();
// Writes the journal and makes it durable (file and folder synced).
dbf::Status writeJournal(const PendingCascade& pending);
// The pending change, if any. A journal that cannot be read is an error.
dbf::Result<std::optional<PendingCascade>> readJournal();
// Removes the journal durably; ok when there is none.
dbf::Status clearJournal();

// The small-file steps every journal of the data folder uses: `bytes`
// written to a temporary file, synced, renamed over `path` and the folder
// synced, so that after a crash the file is either the old one or the new
// one, whole; the file read back (nothing when there is none); the file
// removed and the folder synced (ok when there is none).
dbf::Status writeFileDurably(const std::filesystem::path& path, const QByteArray& bytes);
dbf::Result<std::optional<QByteArray>> readSmallFile(const std::filesystem::path& path);
dbf::Status removeFileDurably(const std::filesystem::path& path);
// The "key=value" lines of a journal, in order, after its first line,
// which must be `magic` (nothing when it is not: not such a journal); lines
// without "=" are passed over.
std::optional<std::vector<std::pair<QString, QString>>> journalFields(const QByteArray& bytes, const char* magic);
// Whether a journal waits at `path` of the data folder: false without a data
// folder; a file that cannot be looked at counts as waiting, so that its
// reading reports why.
bool journalWaits(const std::filesystem::path& path);

// Another change of the data that a crash may leave half-done and that the
// start-up finishes with the cascades: a module above this one hands its
// journal over here, so that the start-up's repair and a re-index reach it
// through the same entries as a pending cascade ("REFPENDIENTE",
// "REFCASCADAS", "REFPENDIENTETEXTO").
struct PendingRepair {
    std::function<bool()> pending; // a journal waits (an unreadable one counts)
    std::function<bool()> finish; // on the open tables; false, reported, when it could not
    std::function<QString()> describe; // in words, as pendingDescription(); empty when none
};
// Adds (or, under the same name, replaces) a repair.
void addPendingRepair(const QString& name, PendingRepair repair);

// `..R` / `..DELR`: rewrites (or, with `remove`, blanks) every citing field of
// the list's kind that holds `oldName`, compared without trailing blanks,
// upper-cased, at that field's width (or the narrower width its names were
// cut to when written); the new name is written cut to the same width. A
// delete skips the fields marked rename-only. Deleted records are not visited; reference tables holding
// several kinds are visited only in the citing kind's entries. Each citing
// table keeps its order and current record and is committed once it is done.
// Returns how many records changed. An empty old name changes nothing.
dbf::Result<std::uint64_t> applyCascade(
    const RefList& list, const QString& oldName, const QString& newName, bool remove);

// The live records of the citing field's table whose field holds `name`,
// matched as the cascades match it. The table keeps its order and current
// record.
dbf::Result<std::vector<std::uint32_t>> citingRecordsOf(const CitingField& citing, const QString& name);

// Renames entry `recno` of the list to `newName`, journalled, and carries the
// new name into the citing items under the wait message when the list asks
// for it (the name changed; for subjects and locations, whenever the entry's
// usage counter is above zero). The list's completion list is marked stale
// after the change. The table keeps its order; the entry stays current.
// False, after reporting, when anything failed (the journal then stays, so
// the next start finishes the change), and when `recno` is no entry of the
// list (another kind or role) or a table of citing items is not open for
// writing (the window opened without it, DB_OPENFORWINDOW): then nothing is
// changed.
bool renameEntry(const RefList& list, std::uint32_t recno, const QString& newName);

// Deletes entry `recno` of the list, journalled: its citing fields are
// blanked under the wait message, then the entry is deleted. The completion
// list is marked stale. The table keeps its order; the record pointer stays
// on the deleted entry for the caller to move on. A record that is no entry
// of the list is refused, as by renameEntry.
bool deleteEntry(const RefList& list, std::uint32_t recno);

// Finishes the change a crash left in the journal, if any, and removes the
// journal. Idempotent. False when a pending change could not be finished (it
// stays in the journal and was reported).
bool finishPendingCascade();

// Whether a change waits in the journal (a journal that cannot be read
// counts: finishing it reports the fault).
bool cascadePending();

// The pending change in words, for the start-up's report of what it
// finished ("se ha terminado de cambiar el nombre ..."); empty when none
// is pending or the journal cannot be read.
QString pendingDescription();

// Defines the start-up's entries "REFPENDIENTE" (cascadePending, or a
// repair added above pending), "REFCASCADAS" (finishPendingCascade, then
// every added repair, called once the tables are open) and
// "REFPENDIENTETEXTO" (pendingDescription and the added repairs'
// descriptions, joined by ";\r\n- "). The start-up finishes a pending change
// before the structure upgrade and the re-index rewrite the tables.
void registerReferenceEntries();

} // namespace reference
