// The re-index (`UT_INDEXAR`) and its worker (`UT_CREARCDX`): every table but
// the exchange work table packed and given all its tags afresh, under the
// progress dialog "UT_INDEXAR_ES"; all the tags of a table are built in one
// read of its records, two tables at a time on threads of their own (the
// tables are opened and packed on the GUI thread, which lets window messages
// through meanwhile, then handed to their build, outside the work areas, and
// closed by it), and the bar moves with the records read by
// the build whose table the label names; then the
// integrity pass (`UT_INTEGRIDAD`, called by name) in the same dialog, and,
// when asked for, the success message. The pass starts as soon as every
// build has ended but those of tables it only walks (the largest table's,
// often), and waits for each of those just before its walk.
//
// Every index file is written afresh (all seventeen are removed first), so a
// damaged index is always mended by a re-index. The tables that are missing
// or cannot be indexed are said together in one box, once the run is over,
// and the others are still indexed; a
// table the structure rebuild just before could not rebuild keeps its files
// and index as they are (the rebuild has named it). The integrity pass then
// does not run on the incomplete set; a build it waits for that fails stops
// it before that table's walk (the walks done stand: the pass is made to be
// run again), and that failure is said as the others are.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>

class QLabel;
class QProgressBar;

// `UT_REINICIARMETER`: `count` := 0, the bar at 0, repainted.
void UT_REINICIARMETER(QProgressBar* bar, int& count);

// `UT_AVANZAMETER`: the per-record progress action of a table's tag build:
// adds one to `count`, moves the bar on (never past its maximum, the table's
// record count) and lets pending window messages through; the bar is repainted and
// messages let through at most once per screen frame. Always true, so the
// build goes on.
bool UT_AVANZAMETER(QProgressBar* bar, int& count);

// `UT_CREARCDX`: packs every table and creates its tags, writing each table's
// label into `label` and driving `bar`. True when every table was indexed;
// a table that was not has been reported.
bool UT_CREARCDX(QLabel* label, QProgressBar* bar);

// `UT_INDEXAR`: the re-index command. Refused silently while a dialog is
// open over the collection window (which is closed otherwise). `message`: the success message
// "La regeneración de índices se realizó correctamente." closes a run in
// which every table was indexed and the integrity pass ran to its end (a
// failure of either has been said instead). True for such a run.
bool UT_INDEXAR(bool message = false);
