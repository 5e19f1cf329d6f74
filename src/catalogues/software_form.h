// The software form (`SOFORM`) in its three modes — add, change, duplicate —
// with its code check (`SOCLAVE`), its picture choice (`SOGETIMAGEN`) and the
// picture view (`SOZOOMIMAGEN`) that the software window also opens. The
// form is the catalogue form of itemform/form.h over the dialog `SO_FORM` and its
// six pages; this module holds what is the software's own: the controls,
// the environment and media choices, the references it cites and the texts.
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <vector>

namespace kit {
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
class TZoomImage;
} // namespace ui

// The software's save sequence: every field but the legacy `SOENTORNO` in
// the table's order, the three counted references (subject, location,
// company) and the loan-book fields (item type 4).
const itemform::SaveSpec& softwareSaveSpec();
// Every field of a program that cites a reference list, counted or not.
const std::vector<itemform::CitedField>& softwareCitedFields();

// The environment a new program starts with: 2, "Windows".
inline constexpr int kSoftwareDefaultEnvironment = 2;

// The environment radio button a stored number selects: 1 to 5 their own, a
// stored 0 the first ("DOS", as the window shows it), anything else none.
int softwareEnvironmentOption(double stored);

// `SOFORM`: the form over the current program in mode "add", "edt" or
// "dup"; `grid` is refreshed and focused afterwards, and with the window's
// command menu the counter and the icon pane are refreshed too. `label` is
// the window counter's label ("Software: "); the description's own is used
// when it is empty.
void SOFORM(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label = {});

// `SOCLAVE`: the check of a program's code; `code` becomes the zero-padded
// code when that option is on. `field`, when given, takes the focus after a
// refusal. `storedCode` is the code the edited program had when its form
// opened.
bool SOCLAVE(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode = {});

// `SOGETIMAGEN`: the open-file dialog for a picture; a chosen file whose
// path the table can store goes into `path` and both boxes show it.
void SOGETIMAGEN(ui::TZoomImage* pageBox, ui::TZoomImage* formBox, kit::TGet* path, QWidget* zoomButton);

// `SOZOOMIMAGEN`: the picture `path` in its own dialog titled `name`.
void SOZOOMIMAGEN(const QString& path, const QString& name);

// Defines "SOFORM" (grid, mode, menu, label), "SOCLAVE" (code, field, mode;
// returns [accepted, code]), "SOGETIMAGEN" and "SOZOOMIMAGEN" (path, name).
void registerSoftwareFormEntries();
