// The renumbering of item codes (`UTREORDENARCODIGOS`): books, discs,
// software and videos get codes 0000000001, 0000000002 ... in record order,
// after which the structure rebuild and the re-index run.
#pragma once

class QLabel;
class QProgressBar;

void UTREORDENARCODIGOS();

// The work of the progress dialog on the open tables (all of them open under
// their aliases): false when a table is missing or a write failed.
bool renumberItemCodes(QProgressBar* meter, QLabel* text);
