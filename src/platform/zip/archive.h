// Zip archives of the data folder, over minizip and zlib: create one from a
// list of files, list its members, extract it into a folder.
//
// Members are stored under their base names only (no folders), deflated,
// with each file's modification time. Creating replaces an existing archive
// only once the new one is complete (it is written beside it, synced and
// renamed). Reading goes through reader.h, which checks every size and
// offset the archive states.
//
// Extracting is all or nothing:
//  1. Only plain member names are accepted (no folders, no "..", no absolute
//     paths, no control characters, none longer than the folder's file
//     system allows), each once (names compared in any case), only
//     members that are plain files (no links, folders or devices), none
//     stating more bytes than a data file can hold (4 GiB - 1), and no more
//     in all than the folder's disk has free. A member
//     may replace only a plain file: a folder, a link or anything else of
//     its name in the destination refuses the extraction. Each file to be
//     replaced is then claimed with the table engine's own lock (the one a
//     table's open takes): one that another program, another copy of this
//     one or another open here holds refuses the extraction, and the claims
//     are held until every member is in place, so that nobody opens a file
//     the extraction is about to replace.
//  2. Every member is inflated into a work folder of its own inside the
//     destination (".kestrova-restore-XXXXXX", a name no member may take)
//     and synced there. A member that cannot be read whole, or written (a
//     full disk), fails the extraction and the folder is left as it was.
//  3. Only then a "swapping" journal (each name with its length, so none can
//     be read back as another) is synced and the members are renamed
//     into place, each replaced file kept in the work folder; a failed
//     rename puts every file back; when that undo cannot finish either (a
//     disk failing every write), the work folder and the mark stay, and the
//     caller is told, until a later clean-up finishes it. A process killed at any point leaves the
//     work folder, and the next extraction into that folder (or a call to
//     removeRestoreLeftovers) finishes the undo: the old files come back.
//     A work folder whose extraction still runs (in another process) is
//     locked and left alone.
//  4. Before the first member is renamed in, a mark is synced in the folder
//     itself (".kestrova-restored"): the folder holds restored files that
//     what must follow a restore (the structure rebuild and the re-index)
//     has not yet run on. An undone swap takes its mark away with it; a
//     finished one leaves it for the caller, who clears it once that
//     follow-up has run. A mark found at the next start is a restore whose
//     follow-up never ran (the program was ended first, or it failed);
//     the mark also tells whether the rebuild had run (restoreStage).
//
// The claims of step 1 and of the new files each hold a descriptor: an
// extraction raises the process's soft limit on open files as far as its
// members need (within the hard limit) while it runs, and is refused before
// anything changes when even the hard limit is too low.
//
// No Qt; not thread-safe per archive or per destination folder.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kzip {

// What went wrong, for the caller to word for the user.
enum class Code {
    Ok,
    CannotOpen, // the archive cannot be opened or created
    NotZip, // no zip directory found: not a zip archive
    Damaged, // a record out of place, a size or CRC that does not match
    Unsupported, // encrypted members, other methods, several disks
    UnsafeName, // a member name with folders, "..", a reserved, repeated, too long or odd name
    NotAFile, // a member that is a link, a folder or a device
    NameTaken, // a folder, a link or other non-file in the destination has a member's name
    InUse, // a file to be replaced is open (locked) elsewhere
    NoSpace, // the destination's disk (or the size limit) is full, or the members would not fit on it
    TooLarge, // a member states more bytes than a data file can hold (4 GiB - 1)
    TooManyFiles, // more files to hold open at once than the system allows
    WriteFailed, // any other failure to write the destination
    InvalidArgument, // a caller's value that cannot be used
};

// The outcome of a zip call: a code for the caller to word for the user and
// an English detail for logs. A value as dbf::Status is, with the same shape.
class [[nodiscard]] Status {
public:
    Status() = default; // ok

    static Status success() { return {}; }
    static Status failure(Code code, std::string message) { return Status(code, std::move(message)); }
    static Status invalidArgument(std::string message) { return Status(Code::InvalidArgument, std::move(message)); }

    bool ok() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    const std::string& message() const { return message_; }

    // A copy of this status whose message starts with `context` and ": ".
    Status withContext(const std::string& context) const
    {
        return ok() ? *this : Status(code_, context + ": " + message_);
    }

private:
    Status(Code code, std::string message)
        : code_(code)
        , message_(std::move(message))
    {
    }

    Code code_ = Code::Ok;
    std::string message_;
};

template <class T> using Result = platform::Result<T, Status>;

struct Member {
    std::string name; // as stored
    std::uint64_t size = 0; // uncompressed bytes
    std::tm modified {}; // local time as stored (tm_year from 1900, tm_mon 0-based)
};

// Called before each file or member is processed: its ordinal (from 1) and
// its base name.
using Progress = std::function<void(int ordinal, const std::string& name)>;

struct CreateResult {
    Status status;
    std::vector<std::filesystem::path> skipped; // files that could not be read
    int systemError = 0; // on failure, the system's error number behind it (0: none known)
    // On failure, the file of `files` at fault (one in use, or one that
    // could not be read whole); empty when the archive itself is.
    std::filesystem::path culprit;
};

// Creates `archive` from `files` (full paths) at deflate `level` (0-9). A file
// that cannot be opened for reading is left out (listed in `skipped`); the
// archive itself is never added to itself. Every file is claimed for reading
// with the table engine's lock before any is read and held until the
// archive is complete: one that another holds for writing fails the archive
// (InUse, named in `culprit`). Fails when the archive cannot be written; an
// archive of that name is then as it was, unless only the sync of its folder
// failed once it had been renamed in (it may then not survive a power cut).
CreateResult createArchive(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
    int level = 9, const Progress& progress = {});

// The members of an archive, in stored order; fails when it is not a zip
// archive or its directory is damaged (names of any length are read whole).
Result<std::vector<Member>> listArchive(const std::filesystem::path& archive);

struct ExtractResult {
    Status status;
    std::vector<std::string> written; // file names now in the folder (empty on failure)
    std::vector<std::string> skipped; // work files of an older program ("*.tmp~"), never extracted
    // On failure, what is at fault: the member's name as stored, or the name
    // of the folder's file (or folder, link) that stops the extraction;
    // empty when the archive as a whole or the folder itself is.
    std::string culprit;
    int systemError = 0; // on failure, the system's error number behind it (0: none known)
    // On failure: the swap could not be undone whole (a disk that refuses
    // every write by then), so the folder holds some of the archive's files
    // among its own. The work folder `keptIn` (its name in the folder) keeps
    // the old files, with the journal and the mark, until a clean-up
    // (removeRestoreLeftovers) can put them back; a restore is refused
    // until then.
    bool undoPending = false;
    std::string keptIn;
};

// Extracts every member into `folder`, replacing files of the same names (a
// file whose name differs only in case is the one replaced) and setting
// their modification times; `progress` follows the members as they are
// staged. On failure nothing in `folder` has changed, unless `undoPending`
// says so; see the header comment.
ExtractResult extractArchive(
    const std::filesystem::path& archive, const std::filesystem::path& folder, const Progress& progress = {});

// True for a member name that may be extracted: a plain file name without
// control characters that is not one of the names the extraction reserves
// for its own work.
bool isPlainMemberName(const std::string& name);

// True for the names of work files that are never data: the extraction's
// work folders, its mark and the temporary files ("*.tmp~") that replacing
// a file through a synced copy leaves when the process is killed. Backups
// leave them out.
bool isWorkFileName(const std::string& name);

// Undoes an extraction that was killed while swapping its members in, and
// removes the work folders and "*.tmp~" files left in `folder` (a mark
// whose swap stood is no leftover: it stays). Called by every extraction. Work folders of extractions still running and
// files still being written (each held locked by its owner, in this process or another) are left alone.
// Says whether a swap was undone (the folder's files were put back as they
// were before that extraction), for the caller to tell, or whether one could
// not be undone whole: its work folder (named in `keptIn`) and the mark then
// stay for the next call, and the folder holds files of two backups.
enum class Undo { none, done, unfinished };
Undo removeRestoreLeftovers(const std::filesystem::path& folder, std::string* keptIn = nullptr);

// Whether the mark of a restore whose follow-up has not run waits in
// `folder` (step 4 above). A mark that cannot be looked at counts as
// waiting, so that the follow-up is not skipped on a doubt.
bool restoreMarkWaits(const std::filesystem::path& folder);

// How far the follow-up of the restored files got: none waits, none has run
// (or its mark cannot be read: the whole follow-up is then due), or the
// structure rebuild has run and only the re-index is due.
enum class RestoreStage { none, restored, rebuilt };
RestoreStage restoreStage(const std::filesystem::path& folder);

// Records in the mark, in one synced step, that the structure rebuild has
// run on the restored files. A swap that comes after sets it back.
Status markRestoreRebuilt(const std::filesystem::path& folder);

// Removes that mark, synced: the follow-up of the restore has run.
Status clearRestoreMark(const std::filesystem::path& folder);

// Test hook: called with each member's target name just before it is
// swapped in; returning false makes that swap fail as a refused rename
// would. Empty by default.
void TEST_setSwapHook(std::function<bool(const std::string& name)> hook);

} // namespace kzip
