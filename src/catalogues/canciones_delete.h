// Deleting a song (`CNBORRAR`): after the question, the song goes and so do
// its tracks on every disc that holds it (canciones_links.h says which
// tracks are the song's).
//
// GUI thread only.
#pragma once

#include <QString>

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

namespace songs {

// `CNBORRAR`: deletes the current song and its tracks after confirmation;
// the next song of the order becomes current (the new last one when the
// last was deleted). `grid` is refreshed and focused afterwards; with a
// command menu its counter is rewritten with `label`.
void CNBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label = {});

// Defines "CNBORRAR" (grid, menu[, label]).
void registerSongsDeleteEntries();

} // namespace songs
