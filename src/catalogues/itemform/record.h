// The record side of every catalogue form (books first; discs, videos,
// software, addresses and songs follow the same steps): the editing copy of
// one record, the references it cites, the item-code check, the picture
// path check, and the save sequence that writes the record, keeps the usage
// counters of the cited reference entries in step and keeps the loan book in
// step. How a
// form saves is decided here and only here (record.cpp); the controls are
// controls.h, the field tables, the dialogs and the form entries form.h.
//
// Nothing is written to a table while a form is open: an added item is
// appended only when the form is accepted, so a cancelled form, or a program
// killed while one is open, leaves no blank item behind.
//
// Usage counters move only for names that a list holds, matched exactly
// (reference::matchingEntries at the citing field's width), and never go
// below zero. The loan-book entry of an item is found by its type and its
// stored code (with its stored title when the code is empty, so two lent
// items without a code never share one entry); a change of code or title of
// a lent item moves its one entry along.
//
// GUI thread only: the forms read and write the tables of the program's work
// areas and speak through its message boxes.
#pragma once

#include "platform/kit/controls.h"
#include "shell/formmode.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>

namespace dbf {
class Status;
class Table;
} // namespace dbf
namespace reference {
struct RefList;
}

namespace itemform {

// An item form is added, changed or duplicated; it is never opened in mode
// "aux", which only a name check takes.
using Mode = FormMode;
// "add", "edt", "dup" in any case; false (and `mode` unchanged) for any
// other text, "aux" included.
bool parseMode(const QString& text, Mode& mode);

// The editing copy of every field of one record: texts blank-padded to their
// width (as the edit fields show them), numbers as double, dates as QDate
// (null when empty), logicals as bool, memos as their text.
class RecordCopy {
public:
    // The fields of the current record of `table`; blank values when it
    // stands on no record.
    static RecordCopy read(const dbf::Table& table);
    // The fields of record `recno` of `table` as it now stands (the
    // table's order and current record are kept); blank values when there
    // is no such record.
    static RecordCopy readAt(dbf::Table& table, std::uint32_t recno);
    // Every field blank, as a newly appended record holds it.
    static RecordCopy blank(const dbf::Table& table);

    QVariant value(const QString& field) const { return values_.value(field.toUpper()); }
    void set(const QString& field, const QVariant& value);
    // A text or memo field without its trailing blanks.
    QString text(const QString& field) const;
    QDate date(const QString& field) const { return value(field).toDate(); }
    double number(const QString& field) const { return value(field).toDouble(); }
    // The width of a character field (0 for another kind or an unknown name).
    int width(const QString& field) const { return widths_.value(field.toUpper()); }
    bool has(const QString& field) const { return values_.contains(field.toUpper()); }
    // The record read (0 for a blank copy or none).
    std::uint32_t recno() const { return recno_; }

    // A binding of an edit field to one field of the copy.
    kit::Binding binding(const QString& field);

    // Writes the fields named in `order` into the current record of `table`
    // (not committed). Fails on the first field the table refuses, with the
    // field named in the status.
    dbf::Status put(dbf::Table& table, const QStringList& order) const;
    // The same, with the box text of a failure (the program's words for its
    // cause) in `error`.
    bool write(dbf::Table& table, const QStringList& order, QString* error = nullptr) const;

private:
    std::uint32_t recno_ = 0;
    QMap<QString, QVariant> values_;
    QMap<QString, int> widths_;
    QMap<QString, char> types_;
};

// A field of an item that cites a reference list by name.
struct CitedField {
    QString field; // "LIAUTOR"
    QString listAlias; // "AU"
    QChar kind; // 'E'; null for a table that holds one list only
    bool counted = false; // the entry keeps a usage counter of the items citing it
};

// A list entry renamed or deleted while a form is open (from one of the
// form's pickers) has had its cascade rewrite the names the stored record
// cites, and the form must not write the old ones back. So each cited field
// of `copy` that the user has not changed since it last showed the stored
// name (it still equals `shown`) takes the name `stored` now holds, and
// `shown` follows. Returns the fields that took a new name.
QStringList takeStoredNames(
    const std::vector<CitedField>& cited, const RecordCopy& stored, RecordCopy& copy, RecordCopy& shown);

// The description of the list a field cites; nullptr while no description
// of it exists (its check then passes and its picker does nothing).
const reference::RefList* listOf(const CitedField& cited);

// The name entry `recno` of `list` now holds, without trailing blanks; empty
// when that record is no longer a live entry of the list (deleted, of another
// kind) or cannot be read. The table keeps its order and current record.
QString liveEntryName(const reference::RefList& list, std::uint32_t recno);

// Raises (delta > 0) or lowers the usage counter of the entry of `list` whose
// name matches `name` at `width`; a name that matches no entry (or an empty
// one) changes nothing, and a counter never goes below zero. Committed.
// True when an entry was changed.
bool adjustCounter(const reference::RefList& list, const QString& name, int width, int delta);

// The counters of the cited entries of one item: +1 (add, duplicate) or -1
// (delete) for each counted field of `cited`, in that order.
void countItem(const std::vector<CitedField>& cited, const RecordCopy& item, int delta);
// A change: for each counted field whose name changed, the old name's entry
// goes down and the new name's entry goes up (each only when it exists).
void moveCounters(const std::vector<CitedField>& cited, const RecordCopy& stored, const RecordCopy& now);

// What the loan book needs to know of a catalogue.
struct LoanFields {
    int type = 1; // 1 book, 2 disc, 3 video, 4 software
    QString code; // "LICODIGO"
    QString title; // "LITITULO"
    QString borrower; // "LIPRESTAD"
    QString date; // "LIFECHAPR"
};

// An item is lent when its borrower or its loan date is filled.
bool isLent(const LoanFields& loan, const RecordCopy& item);

// The loan-book steps (data/loanbook.h) on the table open under "NO". Each
// commits. lendItem: appends the entry of `item`.
bool lendItem(const LoanFields& loan, const RecordCopy& item);
// relendItem: the entry of `stored` takes the code, title, borrower and date
// of `now`; false, with nothing written, when it cannot be found.
bool relendItem(const LoanFields& loan, const RecordCopy& stored, const RecordCopy& now);
// endItemLoan: deletes the entry of `stored`; false when there is none.
bool endItemLoan(const LoanFields& loan, const RecordCopy& stored);

// How a catalogue's record is saved.
struct SaveSpec {
    QString alias; // "LI"
    QStringList fieldOrder; // the fields written, in this order
    std::vector<CitedField> cited; // the counted ones in the order their counters move
    // The order the counters move in on a change, when it differs from the
    // order of an addition (empty: `cited`).
    std::vector<CitedField> editOrder;
    LoanFields loan;
};

// The save sequence after an accepted form. `stored` is the record as it
// stands (edit), `now` the form's copy. Add and duplicate append a record;
// edit writes into record `recno`. The item is written and committed first;
// only then do the loan book and the counters follow, so an item the table
// refuses leaves them as they were. A write or commit that fails puts the
// record back as it was (an appended one is deleted), says the cause in the
// program's words and returns 0; the caller keeps the form open. Otherwise
// returns the record written and sets `newLoan` when the item has become
// lent.
std::uint32_t saveItem(const SaveSpec& plan, Mode mode, const RecordCopy& stored, const RecordCopy& now,
    std::uint32_t recno, bool& newLoan);

// The item-code check: an empty code passes unless codes are compulsory; a
// numeric code is zero-padded to ten digits when that option is on; a code
// another record holds is refused with `duplicateMessage`. In edit mode a
// code equal to `storedCode` (the record's own, unchanged) always passes,
// even when old data holds it twice. A code the table cannot look up (its
// index refuses) is refused, the failure told once, so that the save does
// not tell it again. The table's order and record are kept. `code` becomes
// the (padded) code.
struct CodeCheck {
    QString alias; // "LI"
    QString tag; // "CODIGO"
    QString duplicateMessage; // "Código de libro ya registrado."
};
bool checkItemCode(const CodeCheck& check, QString& code, Mode mode, const QString& storedCode = {});

// A picture path the table can store: its Windows-1252 form fits `width`
// bytes. Otherwise a stop box says why, and the result is false.
bool checkPicturePath(const QString& path, int width);

} // namespace itemform
