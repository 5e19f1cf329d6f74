// The reference lists' own dialogs, generic over the list descriptions
// (reflists.h): the form that adds, changes or duplicates one entry
// (`AUFORM`, `EDFORM`, `CLFORM`, `MAFORM`, `UBFORM`, `IDFORM`, `SMFORM`,
// `CAFORM`, `AGFORM`, `CCFORM`), the picker opened from the "..." button
// beside a citing field (`AUTABAUX` ...), and delete with its cascade
// (`AUBORRAR` ...). Each list differs only in its description and in its
// form's field table (refformfields.h).
//
// Entry points, defined by registerReferenceForms() for every list that has
// a form (<P> is the list's prefix, "AU", "ED", "CL", "MA", "UB", "ID",
// "SM", "CA", "AG", "CC"). Widgets travel as QObject pointers
// (QVariant::fromValue<QObject*>); a kind (the address book's role) is a
// one-letter text, in any case. Arguments may be left out from the end, or
// given as null.
//
// Languages ("ID") and disc media ("SM") hold one list per table and take
// no kind: their entries drop the kind argument and every later argument
// comes one place earlier (IDFORM(grid, mode, menu, name, label); the
// collection window's (grid, mode, menu, label) is told apart by the label,
// the list's own followed by ": "),
// IDCLAVE(name, field, mode[, citingWidth]), IDTABAUX(name, field),
// IDBORRAR(grid, menu[, label]), IDR(newName, oldName), IDDELR(name)).
// The address book's owners and contacts ("AG", roles P and C) are never
// guessed: an AG call without its role is refused (null, or false for the
// name check). Its cascades are AGREV(role, newName, oldName) and
// AGDELREV(role, name); the purchase centres' ("CC", role O, the only one,
// so it may be left out) CCREV(newName, oldName) and CCDELREV(name).
//
//   <P>FORM(grid, mode, kind, menu, name, label)
//       mode "add", "edt" or "dup" (any case). The collection window's own
//       order (grid, mode, menu[, label]) is accepted too. Without a kind the
//       list's kind is the one whose name tag is the table's current order
//       (the open window's), else the list's first kind. `name` (a text)
//       starts an "add" form with that name. Result: true when accepted,
//       false when cancelled, null when refused at the start (empty list).
//
//   <P>TABAUX(name, callingField, kind[, volumes, volumesField])
//       the picker, placed below `callingField`. Result: the picked entry's
//       name without trailing blanks (a QString), or null when cancelled.
//       Collections (CLTABAUX) give back QVariantList{name, volumes (int)}.
//       When the calling field (and, for collections, the volumes field) is a
//       kit edit field or a QLineEdit, it shows the picked value as well; the
//       caller then gives the field the focus, and its name check (mode
//       "aux") runs when the user leaves it.
//
//   <P>CLAVE(name, field, mode, kind[, citingWidth])
//       the name check (namecheck.h). Result: true when the name passes. In
//       mode "aux" a name added on the spot through the form is written into
//       `field` when that is an edit field; C++ callers use checkCited().
//
//   <P>BORRAR(grid, menu[, kind][, label])     delete, asking first; null.
//   <P>R(newName, oldName, kind)               the rename cascade; true when done.
//   <P>DELR(name, kind)                        the delete cascade; true when done.
//
// GUI thread only: everything works on the program's work areas, which must
// be open (a collection window is).
#pragma once

#include "reference/reflists.h"

#include <QString>
#include <optional>

class QWidget;

namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

namespace reference {

// What the window gives a form or delete besides the list and mode.
struct FormContext {
    kit::TXBrowse* grid = nullptr; // refreshed and focused afterwards (or none)
    ui::TVMenu* menu = nullptr; // its counter is rewritten afterwards (or none)
    QString label; // the counter's label ("Escritores: ")
    // Mode "add": the name the form starts with (none: blanks); when the form
    // is accepted it receives the accepted name. Not owned.
    QString* name = nullptr;
};

// `..FORM`: the form of `list` in mode "add", "edt" or "dup". True when
// accepted (the entry written and current), false when cancelled (nothing
// written; an "add" leaves no entry behind), nothing when refused at the
// start (no current entry to edit or duplicate).
std::optional<bool> FORM(const RefList& list, const QString& mode, const FormContext& context = {});

// `..BORRAR`: asks, then blanks the entry's citing fields and deletes it; the
// next entry of the order becomes current (the new last one when the last was
// deleted).
void BORRAR(const RefList& list, const FormContext& context = {});

// What the picker hands back.
struct Picked {
    QString name; // without trailing blanks
    int volumes = 0; // collections: the collection's number of volumes
};

// `..TABAUX`: the picker of `list`, placed below `callingField` (or centred
// when none), starting on the entry named `current` when there is one.
// Nothing when cancelled.
std::optional<Picked> TABAUX(const RefList& list, const QString& current, QWidget* callingField);

// For the item forms: the picker over `name`; true, with `name` (and
// `volumes`, when given, for collections) set to the pick, when accepted.
bool pick(const RefList& list, QString& name, QWidget* callingField, int* volumes = nullptr);

// For the item forms: the name check in mode "aux" of a citing field `width`
// wide (its VALID). A name added on the spot comes back in `name`.
bool checkCited(const RefList& list, QString& name, int width);

// Defines the entries above for every list with a form and installs the form
// as the name check's add-now form.
void registerReferenceForms();

} // namespace reference
