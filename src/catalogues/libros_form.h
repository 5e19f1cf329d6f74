// The books form (`LIFORM`) in its three modes — add, change, duplicate —
// with its code check (`LICLAVE`), its picture choice (`LIGETIMAGEN`) and the
// picture view (`LIZOOMIMAGEN`) that the books window also opens. The form is
// the catalogue form of itemform/form.h over the dialog `LI_FORM` and its seven
// pages; this module holds what is the books' own: the controls, the fields
// they edit, the references they cite and the texts.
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

// The books' save sequence: the 27 fields in their writing order, the five
// counted references (writer, publisher, collection, subject, location) and
// the loan-book fields.
const itemform::SaveSpec& booksSaveSpec();
// Every field of a book that cites a reference list, counted or not.
const std::vector<itemform::CitedField>& booksCitedFields();

// `LIFORM`: the form over the current book in mode "add", "edt" or "dup";
// `grid` is refreshed and focused afterwards, and with the window's command
// menu the counter and the cover pane are refreshed too.
void LIFORM(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu);

// `LICLAVE`: the check of a book's code; `code` becomes the zero-padded
// code when that option is on. `field`, when given, takes the focus after a
// refusal. `storedCode` is the code the edited book had when its form opened.
bool LICLAVE(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode = {});

// `LIGETIMAGEN`: the open-file dialog for a cover; a chosen file whose path
// the table can store goes into `path` and both boxes show it.
void LIGETIMAGEN(ui::TZoomImage* formBox, ui::TZoomImage* pageBox, kit::TGet* path, QWidget* zoomButton);

// `LIZOOMIMAGEN`: the cover `path` in its own dialog titled `title`.
void LIZOOMIMAGEN(const QString& path, const QString& title);

// Defines "LIFORM" (grid, mode, menu), "LICLAVE" (code, field, mode; returns
// [accepted, code]), "LIGETIMAGEN" and "LIZOOMIMAGEN" (path, title).
void registerBooksFormEntries();
