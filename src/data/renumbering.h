// The renumbering of item codes on the files of the data folder: books,
// discs, software and videos get the codes 0000000001, 0000000002 ... in
// record order (deleted records keep theirs), and a disc's tracks follow
// their disc to its new code.
//
// The tables are never changed in place. The five tables concerned (books,
// discs, tracks, software, videos) are copied with their memo and index
// files into a staging folder beside them ("reordenar.tmp"), renumbered
// there, closed and synced; then a marker file in the staging folder
// ("listo") lists the files to move in, and only then are the staged files
// renamed over the data folder's own and the folder synced. The marker is
// the point of no return:
//  - a staging folder without a whole marker is a renumbering that never
//    finished its copies: it is removed, and every table is as before;
//  - a staging folder with a whole marker is a renumbering whose new files
//    are complete: the files still in it are moved in, and every table is
//    renumbered;
//  - a staging folder another process holds locked (flock on the folder,
//    from its making until the swap has ended) is a renumbering still
//    running in another copy of the program: it is left alone.
// Once moved in, the loan book still names the items by their old codes
// until a re-index's integrity pass rebuilds it: once the files are moved
// in, swapIn renames the staging folder, marker and all, to
// "reordenar.hecho", the mark of that follow-up, in one step (so no moment
// leaves a staging folder without its marker over renumbered tables), and
// the re-index that runs to its end removes it (followUpDone). The start-up
// runs the rebuild and the re-index that a crash or a failure kept from
// running. A folder, not a file: backups take only the folder's files.
//
// settle() does one or the other; it must run before any table of the
// folder is opened after a crash (the table opening and the structure
// rebuild call it through the data commands). Discs and tracks are swapped
// under the same marker, so a track never stands under another disc's code.
//
// No widgets; the renumbering command (datacmd/renumber.h) drives these
// under its progress dialog. Thread-safety: one caller at a time, none of
// the five tables open for writing elsewhere while they are staged (the
// command holds them open for exclusive use meanwhile, so no other program
// writes them).
#pragma once

#include "platform/dbf/status.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace data {
struct CatalogueDef;
}

namespace data::renumbering {

inline constexpr const char* kStagingFolder = "reordenar.tmp";
inline constexpr const char* kCommitMarker = "listo";
inline constexpr const char* kFollowUpMark = "reordenar.hecho";

struct Outcome {
    // Tracks that could be tied to none of the discs sharing their code:
    // they are left under no disc (an empty code) rather than under another.
    int unassignedTracks = 0;
};

// Called before each of the four steps (0 books, 1 discs, 2 software,
// 3 videos) and once more with 4 when the last is done.
using Progress = std::function<void(int step)>;
// The number of steps, and the catalogue renumbered at each.
size_t stepCount();
const CatalogueDef& stepCatalogue(size_t step);

// Copies the five tables into the staging folder and renumbers the copies;
// every table and field is checked before any record is changed. On success
// the marker is written: the renumbering is decided, and swapIn (or, after
// a crash, settle) puts it in place. On failure the staging folder is
// removed where possible and the data folder's files are untouched; the
// error names the file and the cause. A renumbering already decided and not
// yet in place is refused (settle it first).
dbf::Result<Outcome> stage(const std::filesystem::path& folder, const Progress& onStep = {});

// Moves the staged files of a decided renumbering over the data folder's,
// syncs the folder and turns the staging folder into the mark of the
// follow-up owed. Repeatable: a file already moved is not moved again. On
// failure the marker stays, so that settle() finishes the move later.
dbf::Status swapIn(const std::filesystem::path& folder);

// stage() then swapIn(): for tools and tests. The tables must not be open.
dbf::Result<Outcome> renumber(const std::filesystem::path& folder, const Progress& onStep = {});

enum class Leftover {
    none, // no staging folder
    unfinished, // a staging folder without a whole marker: the tables are as they were
    decided, // a staging folder with a whole marker: the new tables wait to be moved in
    running, // a staging folder another process holds: its renumbering runs (left alone)
};

// What a renumbering cut short left in the folder.
Leftover leftover(const std::filesystem::path& folder);

// Whether a renumbering was moved in and no re-index has run to its end
// since (the loan book may still name items by their old codes).
bool followUpOwed(const std::filesystem::path& folder);
// Removes that mark, once a re-index with its integrity pass has run.
dbf::Status followUpDone(const std::filesystem::path& folder);

// Undoes an unfinished renumbering (removes the staging folder) or finishes
// a decided one (swapIn); one running in another process is left alone. Returns what it found; an error when the
// staging folder could not be removed or the files not moved in (a decided renumbering then stays decided, and no table
// may be opened until it is settled).
dbf::Result<Leftover> settle(const std::filesystem::path& folder);

} // namespace data::renumbering
