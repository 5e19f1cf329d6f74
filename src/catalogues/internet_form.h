// The internet-address form (`INFORM`) in its three modes — add, change,
// duplicate — with its code check (`INCLAVE`). The form is a catalogue
// form described as a field table (itemform/catalogueforms.h, no folder)
// over the one-page dialog `IN_FORM`: title, code,
// address, service, language, subject, visit date, three ratings from 1 to
// 5, e-mail and description. The only usage counter is the subject's (an
// internet subject, kind I); the language has none, and an address is never
// lent. Its "->" buttons visit the address and write to the e-mail address
// as they are typed, through the address rule (internet.h).
//
// GUI thread only.
#pragma once

#include "catalogues/itemform/record.h"

#include <QString>
#include <QStringList>

namespace kit {
class TGet;
class TXBrowse;
} // namespace kit
namespace ui {
class TVMenu;
}

// The services, in the order of the form's radio buttons.
const QStringList& internetServices();
// The position (1 to 6) of a stored service, compared without trailing
// blanks; 1 ("web") for any other text.
int internetServiceOption(const QString& stored);

// The save sequence of an address: the fields written in mode `mode`'s
// order and the subject's counter.
const itemform::SaveSpec& internetSaveSpec(itemform::Mode mode);

// `INFORM`: the form over the current address in mode "add", "edt" or
// "dup"; `grid` is refreshed and focused afterwards, and with the window's
// command `menu` the counter too. `label` is the window counter's label
// (the window's own is used; it is taken for the callers that pass it).
void INFORM(kit::TXBrowse* grid, const QString& mode, ui::TVMenu* menu, const QString& label = {});

// `INCLAVE`: the check of an address's code; `code` becomes the zero-padded
// code when that option is on. `field`, when given, takes the focus after a
// refusal. `storedCode` is the code the edited address had when its form
// opened.
bool INCLAVE(QString& code, kit::TGet* field, const QString& mode, const QString& storedCode = {});

// Defines "INFORM" (grid, mode, menu, label) and "INCLAVE" (code, field,
// mode; returns [accepted, code]).
void registerInternetFormEntries();
