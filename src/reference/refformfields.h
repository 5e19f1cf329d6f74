// What each reference list's form holds, as data: the dialog template, its
// fields with their ids, the fields that cite another list (with the kind of
// that list each of this list's kinds cites), the labels that change with the
// kind, and the picker's column and first button. The form, the picker and
// delete (refforms.h) are one code path driven by these tables.
//
// All tables are constant and live for the whole program.
#pragma once

#include <QChar>
#include <QString>
#include <vector>

namespace reference {

struct RefList;

enum class FormFieldKind {
    Name, // the entry's name, checked by the list's own name check
    Text, // a plain text field
    Memo, // a multi-line text field
    Number, // a number through the field's picture
    Cited, // a name of another list, checked in mode "aux", with its "..." picker
    Usage, // the usage counter, shown only (0 for a new or duplicated entry)
    Date, // a date, with a "..." button beside it that opens the date picker
};

struct FormField {
    int id = 0; // the control's id in the template
    QString field; // the table's field ("AUNOMBRE")
    FormFieldKind kind = FormFieldKind::Text;
    QString picture; // numbers: "@E 999,999"
    // Cited fields: the cited list's alias, and the kind it has for each kind
    // of this list as pairs "EL IM ..." (empty: the same kind letter).
    QString citedAlias;
    QString citedKinds;
    int pickerId = 0; // the "..." button beside a cited or date field
    QString pickerTip; // its tooltip
    // Addresses: a "->" button that opens what the field holds.
    int linkId = 0;
    bool mail = false; // the link opens a new message rather than a web page
};

// A label of the template whose text depends on the kind.
struct KindLabel {
    int id = 0;
    QString texts; // "kind=text" pairs separated by '|': "E=Materia|I=Género"
};

struct FormDescription {
    // The lists' function prefix ("AU"): the address book's owners and
    // contacts ("AG") and its purchase centres ("CC") share one table but
    // not their form.
    QString prefix;
    QString dialog; // the template ("AU_FORM")
    std::vector<FormField> fields;
    std::vector<KindLabel> labels;
    QString pickerHeader; // the picker's one column ("Nombre")
    QString pickerNew; // the picker's first button ("&Nuevo")
    // A number the picker hands back with the name (collections: the number
    // of volumes, "CLTOMOS"); empty for none.
    QString pickedNumber;
    // The named cascades' entries: <prefix><renameEntry>(new, old[, kind])
    // and <prefix><deleteEntry>(name[, kind]); with `kindFirst` the kind
    // comes first instead: (kind, new, old), (kind, name).
    QString renameEntry = QStringLiteral("R");
    QString deleteEntry = QStringLiteral("DELR");
    bool kindFirst = false;
};

// The form of the lists of the function prefix `prefix` (any case: "AU",
// "AG", "CC"); nullptr when those lists have no form here.
const FormDescription* formFor(const QString& prefix);
// The form of `list` (by its prefix); nullptr when it has none.
const FormDescription* formFor(const RefList& list);
// Every form description.
const std::vector<FormDescription>& formDescriptions();

// The kind of the list a cited field of `form` names, for an entry of kind
// `kind`; a null QChar when the field maps none.
QChar citedKind(const FormField& field, QChar kind);
// The text of a kind label for `kind` (empty when it names none).
QString kindLabel(const KindLabel& label, QChar kind);

} // namespace reference
