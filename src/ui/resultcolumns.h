// The columns of a list shown in a dialog of fixed size: the results of a
// search (rows held in memory) and an entry's items list (rows of a table).
// The columns are fitted to the room the grid has, so that neither a
// horizontal scroll bar nor a column cut at the grid's edge shows when the
// texts fit; where they do not, a results list scrolls sideways rather than
// showing a result cut with no way to read it.
//
// Thread-safety: GUI thread only.
#pragma once

namespace kit {
class TXBrowse;
}

namespace ui {

// The width the visible columns of `grid` may take without scrolling
// sideways: its view's width less its frame and the room of its vertical
// scroll bar (kept whether or not the bar shows, so that the columns do not
// change when rows come or go).
int columnRoom(const kit::TXBrowse* grid);

// Fits the visible columns of `grid`, bound to rows in memory, to their
// content and to the grid: each is at least as wide as its header and its
// longest text; the widths it was made with are kept where they fit and
// narrowed, never below those, where together they exceed the room. Only
// when the texts alone are wider than the room does the grid scroll
// sideways. A grid over a table is left as it is.
void fitResultsColumns(kit::TXBrowse* grid);

// Narrows the visible columns of `grid` until together they fit its room,
// each in proportion to what it has beyond its header's width (and none
// below that); used where the grid never scrolls sideways.
void fitColumnsToRoom(kit::TXBrowse* grid);

} // namespace ui
