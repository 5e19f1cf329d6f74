// The integrity pass's plan (data/integrity.h) made from the reference
// lists' descriptions (reflists.h): every field their `citing` lists name is
// looked up in its list by the pass over its table, and counted in the
// entry's usage counter when the list keeps one and the citing table is a
// catalogue of items. What the descriptions do not say is kept here, as
// small as it is: the order of the tables walked, the catalogues whose
// citations count, the citations that never count (a video's soundtrack
// performer and label) and those the pass leaves alone (borrowers, whom only
// a loan names, and a track's copy of its disc's performer, which the disc
// itself cites).
//
// The plan is constant and lives for the whole program. GUI thread only,
// like the descriptions.
#pragma once

#include "data/integrity.h"

namespace reference {

const data::integrity::Plan& integrityPlan();

// Gives the data layer's integrity pass its plan and defines its entry
// points "UT_INTEGRIDAD" and "UT_PEDIRCODIGO" (once, at start-up).
void registerIntegrity();

} // namespace reference
