// The renumbering of item codes (`UTREORDENARCODIGOS`): books, discs,
// software and videos get codes 0000000001, 0000000002 ... in record order,
// after which the structure rebuild and the re-index run. Deleted records
// keep their codes. A disc's tracks follow it to its new code; where several
// discs shared a code (an empty code is the usual case), the disc title and
// performer each track carries tell them apart, and a track that matches
// none of them goes under no disc rather than under another one.
//
// The tables are renumbered as copies and moved in all at once
// (data/renumbering.h): a renumbering that fails or is cut short leaves
// every table as it was, or, once decided, is finished before any table is
// opened again (settleRenumbering, from the table opening, the structure
// rebuild and the start-up's repair).
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>

void UTREORDENARCODIGOS();

// Who settles a renumbering left behind, which decides what follows one
// that is finished: the loan book takes the new codes only in a re-index.
enum class SettleFor {
    start, // the start-up's repair: the structure rebuild and the re-index run next, from here
    rebuild, // the structure rebuild, which its caller follows with the re-index
    opening, // the table opening: the box asks for the re-index
};

// A renumbering a crash or a failure left in the data folder is undone (its
// copies never finished) or finished (decided), and the user is told which.
// At start-up, a renumbering moved in whose rebuild and re-index never ran
// to their end (killed, failed, or finished at an opening and never
// re-indexed) has them run now, and said.
// False, after saying why, when a decided renumbering could not be
// finished: no table may be opened meanwhile (discs and tracks, or other
// tables, would be of different runs).
bool settleRenumbering(SettleFor who);

// The warning about tracks left without a disc.
QString unassignedTracksMessage(int count);
// The stop box after renumbered codes whose rebuild or re-index did not end.
QString renumberUnfinishedMessage();
