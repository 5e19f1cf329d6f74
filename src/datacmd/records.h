// Shared routines that read the current record and the orders of the tables
// open in the program's work areas: the next item code (`GETNEWCOD`), a key
// look-up (`FINDREC`), a list filled from an order (`FILLCMB`), the loan test
// of an item (`ISPRESTADO`) and the window counter (`REFRESHCONT`).
//
// Each leaves the table's order and current record as it found them. An
// engine error (a damaged index, a failed read) is said with its cause and
// what helps (datacmd/causes.h) and the routine gives its empty answer.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace dbf {
class Status;
}

// True when `status` is ok; otherwise says it (reportEngineFailure, `where`
// going to the log) and gives false.
bool checkStatus(const char* where, const dbf::Status& status);

// `GETNEWCOD`: proposes the next item code of the table open under `alias`
// into `code`: the value of the leading digits of the code that sorts last in
// its tag "codigo", plus one, as ten zero-padded digits ("0000000001" after an
// empty or all-zero last code). When the last code does not begin with a
// number, or the next one would not fit ten digits, the warning box says so
// (with the hint about the settings unless `fromButton`) and `code` is left
// as it was. `codeField` names the code field ("LiCodigo"), read from the
// last record of that order.
void GETNEWCOD(bool fromButton, const QString& alias, const QString& codeField, QString& code);

// `FINDREC`: whether the upper-cased `key` is found in the tag `tag` of the
// table open under `alias`.
bool FINDREC(const QString& alias, const QString& key, const QString& tag);

// `FILLCMB`: appends to `list` the value of `field` (with its trailing
// blanks) of every record of the tag `tag`, in its order; then makes the
// order `restoreOrder` current and goes to `restoreRecord` (the present order
// and record when not given); `first` := the first element, or empty text.
void FILLCMB(const QString& alias, const QString& tag, QStringList& list, const QString& field,
    const std::optional<QString>& restoreOrder, std::optional<std::uint32_t> restoreRecord, QString& first);

// `ISPRESTADO`: true when the current item of `alias` ("LI", "MU", "VI" or
// "SO") is lent: its borrower or its loan date is filled. False for another
// alias, a table that is not open, or no current record.
bool ISPRESTADO(const QString& alias);

// The window counter: `label` (the alias when empty), the current record's
// position in the current order of `alias`, " / " and the number of keys of
// that order, both numbers seven characters wide ("@E 999,999"). Position 0
// at the end of the order or for an empty one.
QString counterTitle(const QString& alias, const QString& label = {});

// `REFRESHCONT`: the side menu's title becomes the window counter and the
// menu is repainted. Any menu with a `cTitle` text and a `Paint()` will do
// (the side menu `TVMenu`).
template <class Menu> void REFRESHCONT(Menu* menu, const QString& alias, const QString& label = {})
{
    if (!menu)
        return;
    menu->cTitle = counterTitle(alias, label);
    menu->Paint();
}
