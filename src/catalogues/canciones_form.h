// The songs form (`CNFORM`) in its three modes — add, change, duplicate —
// with the list of the discs holding the song, the title check (`CNCLAVE`,
// also in mode "aux" for the track form of a disc, with the offer to add a
// missing song) and the song picker (`CNTABAUX`) that the track form opens.
//
// A song is linked to the tracks of `candisc.dbf` by its title. The tracks
// of a song are found by title, compared upper-cased without trailing blanks
// (as the title check compares titles); when old data holds more than one
// song of that title, only the tracks whose composer is also the song's own
// belong to it. Renaming a song, or changing its composer, rewrites exactly
// those tracks.
//
// As in the other catalogue forms, nothing is written to `cancion.dbf` while
// the form is open: an added song is appended only when the form is
// accepted. Every dialog here raises `nEdit` for its whole life through
// EditGuard, so no way out of it (an exception included) leaves the window
// guard's count raised.
//
// Entry points, defined by registerSongsFormEntries(). Widgets travel as
// QObject pointers (QVariant::fromValue<QObject*>); a null QVariant stands
// for "none"; trailing arguments may be left out.
//
//   CNFORM(grid, mode, menu, title, label)
//       grid: kit::TXBrowse* to refresh and focus afterwards, or null;
//       mode: "add", "edt" or "dup" (any case); menu: the window's command
//       menu (ui::TVMenu*) whose counter is rewritten, or null; title: a
//       QString the new song starts with in mode "add" (null: blank);
//       label: the counter's label (default "Canciones: ").
//       Result: QVariantList{ bool accepted, QString title } — the title of
//       the song as accepted, without trailing blanks (empty when cancelled
//       or refused at the start).
//
//   CNCLAVE(title, field, mode)
//       title: QString; field: a kit::TGet* (QVariant::fromValue, as itself
//       or as a QObject*) or null — it takes the focus after a refusal and
//       shows the accepted title; mode "add", "edt", "dup" or "aux". In mode
//       "edt" the current song of `cancion.dbf` is the one being edited.
//       Result: QVariantList{ bool accepted, QString title } — in mode "aux"
//       the title of a song added on the spot through the form, followed
//       then by its composer, duration and language (without trailing
//       blanks).
//
//   CNTABAUX(title, composer, duration, language)
//       the song picker, starting on the song of that title when there is
//       one; four QStrings of the calling track form. An optional fifth
//       argument is the calling title field (QWidget*), under which the
//       picker opens.
//       Result: null when cancelled, else QVariantList{ title, composer,
//       duration, language } of the picked song, without trailing blanks.
//
// GUI thread only: everything works on the program's work areas, which must
// be open (a collection window is).
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;
namespace dbf {
class Table;
}
namespace kit {
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
}

namespace songs {

// The six fields of a song in their writing order.
const QStringList& songFields();

// What CNFORM was given besides its mode.
struct FormContext {
    kit::TXBrowse* grid = nullptr;
    ui::TVMenu* menu = nullptr;
    // Mode "add": the title the new song starts with (none: blank); when
    // the form is accepted it receives the accepted title. Not owned.
    QString* title = nullptr;
    QString label = QStringLiteral("Canciones: ");
};

// `CNFORM`. True when accepted (the song written and current). False when
// cancelled, or refused at the start (no current song to edit or duplicate).
bool CNFORM(const QString& mode, const FormContext& context = {});

// What the picker and a song added on the spot hand back: the song's fields without trailing blanks.
struct PickedSong {
    QString title, composer, duration, language;
};

// `CNCLAVE`: the title check. `title` comes back as the field should show it
// (in mode "aux", the title of a song added on the spot). In mode "edt"
// `editedRecno` is the song being edited (0: the current song): its own
// title is accepted even when old data holds it twice. A song added on the
// spot (mode "aux") is handed back whole in `added`, when given, so the
// track takes its composer, duration and language too.
bool CNCLAVE(QString& title, kit::TGet* field, const QString& mode, std::uint32_t editedRecno = 0,
    std::optional<PickedSong>* added = nullptr);

// `CNTABAUX`: the song picker, placed below `callingField` (centred when
// none), starting on the song titled `current` when there is one.
std::optional<PickedSong> CNTABAUX(const QString& current, QWidget* callingField = nullptr);

// Defines "CNFORM", "CNCLAVE" and "CNTABAUX" (see above).
void registerSongsFormEntries();

} // namespace songs
