// The main window's ribbon and the map from its buttons to the program's
// commands (`BuildRibbon`).
//
// Five tabs of groups and buttons; each button calls the entry point of a
// collection window or a tool by name, with its arguments, so a command whose
// module has not been defined yet simply does nothing. The tab selected when
// the program last closed is selected again.
#pragma once

class TApplication;

namespace kit {
class TRibbonBar;
}

// Builds the ribbon on the application's main window, puts it on top of the
// window, sets `oRebar` and `nBarHeight`, and selects the stored tab (section
// `Config`, key `Ribbon`, default 1; a value that names no tab selects the
// first). Returns the ribbon, owned by the main window.
kit::TRibbonBar* BuildRibbon(TApplication& app);
