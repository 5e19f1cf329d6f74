// The columns of a results list (the rows a search found, held in memory):
// each is made at least as wide as its header and its longest text, and the
// list scrolls sideways when they do not all fit, so no result is shown cut
// with no way to read it.
//
// Thread-safety: GUI thread only.
#pragma once

namespace kit {
class TXBrowse;
}

namespace ui {

// Widens the visible columns of `grid`, bound to rows in memory, to their
// content (never narrower than they were made) and turns on its horizontal
// scroll bar. A grid over a table is left as it is.
void fitResultsColumns(kit::TXBrowse* grid);

} // namespace ui
