// The renumbering of item codes (`UTREORDENARCODIGOS`): books, discs,
// software and videos get codes 0000000001, 0000000002 ... in record order,
// after which the structure rebuild and the re-index run. Deleted records
// keep their codes. A disc's tracks follow it to its new code; where several
// discs shared a code (an empty code is the usual case), the disc title and
// performer each track carries tell them apart, and a track that matches
// none of them goes under no disc rather than under another one.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;

void UTREORDENARCODIGOS();

// The work of the progress dialog on the open tables (all of them open under
// their aliases): false when a table is missing or a write failed.
// `unassignedTracks`, when given, receives the number of tracks that could
// be tied to none of the discs sharing their code (left without a disc).
bool renumberItemCodes(QProgressBar* meter, QLabel* text, int* unassignedTracks = nullptr);

// The warning about tracks left without a disc.
QString unassignedTracksMessage(int count);
// The stop box after renumbered codes whose rebuild or re-index did not end.
QString renumberUnfinishedMessage();
