// Names that old data holds in a form's reference fields. A program, video
// or book written by an older version, another xBase tool or a hand edit
// may cite a name its list does not hold (the re-index adds them, but only
// when it runs). Such a name is the user's to correct when he edits the
// field; until he does, neither leaving the field nor accepting the form
// asks about it or refuses it.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform.h"

#include <QString>

namespace itemform {

// Makes the name check of `controls` (made by makeCitedField for `cited`, at
// the field's `width`) pass while the field holds `opened`, the name the
// form opened with (trailing blanks ignored); any other name is checked as
// before, and a check that changes the name (an entry added on the spot)
// writes it back into the field.
void passUntouchedName(const CitedControls& controls, const CitedField& cited, int width, const QString& opened);

} // namespace itemform
