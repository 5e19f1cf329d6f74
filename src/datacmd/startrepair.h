// What the start-up mends before anything reads the tables or recounts the
// usages: the indexes a crash left marked as being changed (which the
// engine refuses to open) are made again, a reference change the crash cut
// short is finished on the mended tables, and only then does the integrity
// pass recount the usages. The user hears of it in one message.
//
// A re-index run while a change waits in the journal takes the same course
// (tags, then the change, then the pass): the pass run before the change
// would add the old name back as a new entry, counting the items that
// still cite it.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QStringList>
#include <filesystem>

class QObject;

// The index files of `folder` that still bear the "being changed" mark of a
// session that never closed, by their names in the folder.
QStringList indexesLeftChanging(const std::filesystem::path& folder);

// Whether another copy of the program (or another program) is using the
// data folder `folder` right now: it holds one of its tables' files, or the
// marker of an integrity pass under way, as the table engine holds the files
// it has open. Looked at without disturbing it.
bool anotherCopyAtWork(const std::filesystem::path& folder);

// The program's session begins: a marker of this process is made in
// `programFolder` (beside the settings) naming `dataFolder`, and removed
// when `window` (the main window) goes, as the program ends normally. True
// when a marker for the same data folder was left there by a session whose
// process no longer runs (a forced end, a power cut); those markers are
// removed. A marker a session that ended normally left behind, listing the
// tables whose header it could not bring up to their records, is read into
// setHeadersLeftBehind and removed. Nothing when the session of `window` has
// begun already. Run by UT_REPARARINICIO.
bool beginSession(QObject* window, const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder);
// Ends the session begun for `window` as the window's closing does (its
// file goes, or stays marked ended for a header left behind), for an end
// that never closes the window: the system's TERM. Nothing when none began.
void endSession(QObject* window);

// Whether an integrity pass was cut short in `folder`: its marker is there
// (data/integrity.h).
bool integrityPassCutShort(const std::filesystem::path& folder);

// The re-index with a pending reference change: under the re-index's
// progress dialog the tags are made, the change is finished, then the
// integrity pass runs. `message` as for UT_INDEXAR. True when all three
// ran to their end.
bool reindexFinishingChange(bool message);

// `UT_REPARARINICIO`: the start-up's repair of the data folder, after the
// session has begun (beginSession, which tells the tables' opening whether
// the last session ended without closing). Nothing to
// do when no index bears the mark, no change waits in a journal and no
// integrity pass was cut short. With a marked index the re-index above
// runs; with only a pass cut short, the pass runs again; with only a journal (a change killed
// before it wrote anything that an index keeps) the change is finished on the
// tables as they stand. None of it while another copy of the program is at
// work in the folder (anotherCopyAtWork): its marks are its own, and a box
// says so. Otherwise a box says what was mended (the indexes,
// the change finished, the usages recounted) or what could not be. True when
// something was repaired.
bool UT_REPARARINICIO();
