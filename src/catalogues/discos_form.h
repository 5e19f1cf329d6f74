// The music-disc form (`MUFORM`) in its three modes — add, change, duplicate —
// with its code check (`MUCLAVE`), its cover choice (`MUGETIMAGEN`) and the
// cover view (`MUZOOMIMAGEN`). The form is the catalogue form of itemform/form.h
// over the dialog `MU_FORM` and its eight pages; its page "Ca&nciones" holds
// the disc's tracks (pistas.h), which the form keeps in step with the disc:
// a code accepted by the code check carries the disc's tracks along, the
// acceptance copies the disc's title and performer into them, and a
// cancellation undoes what the form did to them.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>

namespace kit {
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
class TZoomImage;
} // namespace ui
namespace tracks {
class Journal;
}

// The discs' save sequence: the 22 fields in their writing order, the seven
// counted references (performer, composer, director, label, collection,
// genre, location; on a change genre and location move first) and the
// loan-book fields (type 2).
const itemform::SaveSpec& discsSaveSpec();
// Every field of a disc that cites a reference list, counted or not.
const std::vector<itemform::CitedField>& discsCitedFields();

// `MUFORM`: the form over the current disc in mode "add", "edt" or "dup";
// `grid` is refreshed and focused afterwards, and with the window's command
// menu the counter (with `label`) and the cover pane are refreshed too.
void MUFORM(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label = {});

// `MUCLAVE`: the check of a disc's code; `code` becomes the zero-padded code
// when that option is on. `field`, when given, takes the focus after a
// refusal. `storedCode` is the code the edited disc had when its form
// opened. With the form's `journal`, a code the check accepts carries the
// disc's tracks along (in every mode), and an empty code is refused while
// tracks hang on the disc.
bool MUCLAVE(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode = {},
    tracks::Journal* journal = nullptr);

// `MUGETIMAGEN`: the open-file dialog for a cover; a chosen file whose path
// the table can store goes into `path` and both boxes show it.
void MUGETIMAGEN(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton);

// `MUZOOMIMAGEN`: the cover `path` in its own dialog titled `title`.
void MUZOOMIMAGEN(const QString& path, const QString& title);

// Defines "MUFORM" (grid, mode, menu, label), "MUCLAVE" (code, field, mode
// [, previous code]; returns [accepted, code]), "MUGETIMAGEN" and
// "MUZOOMIMAGEN" (path, title).
void registerDiscsFormEntries();
