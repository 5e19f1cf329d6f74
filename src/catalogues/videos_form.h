// The videos form (`VIFORM`) in its three modes — add, change, duplicate —
// with its code check (`VICLAVE`), its picture choice (`VIGETIMAGEN`) and the
// picture view (`VIZOOMIMAGEN`) that the videos window also opens. The form is
// the catalogue form of itemform/form.h over the dialog `VI_FORM` and its eight
// pages; this module holds what is the videos' own: the people by role, the
// support and rating chosen from fixed lists, the running-time fields whose
// end is worked out from the start and the duration, and the texts.
//
// Values read from the table that lie outside their fixed lists select no
// radio button: a support outside 1 to 5 is saved as 0 (none) unless the user
// picks one; a rating that begins none of the five texts is kept as it was
// stored unless the user picks one. A reference field checks its name only
// when the user changed it, so a name of older data that its list lacks
// neither holds the focus in its field nor stops "&Aceptar".
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <optional>

namespace kit {
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
class TZoomImage;
} // namespace ui

// The videos' save sequence: every field in its writing order, the eight
// counted references (subject, location, actor, actress, director, director
// of photography, producer, collection) and the loan-book fields (type 3).
const itemform::SaveSpec& videosSaveSpec();
// Every field of a video that cites a reference list, counted or not.
const std::vector<itemform::CitedField>& videosCitedFields();

// The ratings a video is given, as stored.
const QStringList& videoRatings();

// The end of a tape position worked out from its start and the duration,
// each read as a number as xBase reads one (a text that is no number counts
// as 0), written without blanks with as many decimals as the more precise of
// the two. Nothing when the result is wider than `width` characters.
std::optional<QString> runningEnd(const QString& start, const QString& duration, int width);

// `VIFORM`: the form over the current video in mode "add", "edt" or "dup";
// `grid` is refreshed and focused afterwards, and with the window's command
// menu the counter (with `label`) and the cover pane are refreshed too.
void VIFORM(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label = {});

// `VICLAVE`: the check of a video's code; `code` becomes the zero-padded
// code when that option is on. `field`, when given, takes the focus after a
// refusal. `storedCode` is the code the edited video had when its form opened.
bool VICLAVE(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode = {});

// `VIGETIMAGEN`: the open-file dialog for a cover; a chosen file whose path
// the table can store goes into `path` and both boxes show it.
void VIGETIMAGEN(ui::TZoomImage* pageBox, ui::TZoomImage* formBox, kit::TGet* path, QWidget* zoomButton);

// `VIZOOMIMAGEN`: the cover `path` in its own dialog titled `title`.
void VIZOOMIMAGEN(const QString& path, const QString& title);

// Defines "VIFORM" (grid, mode, menu, label), "VICLAVE" (code, field, mode;
// returns [accepted, code]), "VIGETIMAGEN" and "VIZOOMIMAGEN" (path, title).
void registerVideosFormEntries();
