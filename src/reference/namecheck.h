// The name check of every reference list (`AUCLAVE`, `EDCLAVE`, `CLCLAVE`,
// `MACLAVE`, `UBCLAVE`, `IDCLAVE`, `SMCLAVE`, `CACLAVE`, and the address
// book's `AGCLAVE` and `CCCLAVE` by role): the validation of a list's own name field in its
// form (modes "add", "edt", "dup") and of every field of another table's form
// that cites the list (mode "aux").
//
// Names match exactly on the text without its trailing blanks, upper-cased,
// at a width: the list's own name field's width, or in mode "aux" the citing
// field's, when that is narrower. So "Ana" never matches "Ana María", and a
// name longer than a citing field still matches the entry it was cut from.
//
// GUI thread only: the check reads the list's table in the program's work
// areas and speaks through the program's message boxes.
#pragma once

#include "reference/reflists.h"
#include "shell/formmode.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {
class Table;
}

namespace reference {

// What two names are compared by: the Windows-1252 bytes cut to `width`
// (no cut when width <= 0), without trailing blanks, upper-cased.
std::string matchKey(std::string_view ansi, int width);
std::string matchKey(const QString& name, int width);

using CheckMode = FormMode;
// "add", "edt", "dup", "aux" in any case; nothing for another text.
std::optional<CheckMode> checkMode(const QString& text);

// The list's form in mode "add", opened when the user answers yes to the
// question of mode "aux": it starts with `name` and, when accepted, leaves
// the accepted name in it. True when accepted. The forms module installs it;
// until then a yes adds nothing and the field stays invalid.
using AddNowForm = std::function<bool(const RefList& list, QString& name)>;
void setAddNowForm(AddNowForm form);

// The record numbers of the entries of the list's kind whose names match
// `name` at `width`, in name order. The table's order and record are kept.
// Empty when the table is not open.
std::vector<std::uint32_t> matchingEntries(const RefList& list, const QString& name, int width = 0);

// Whether the table's current record is a live entry of the list: the
// condition of the list's name tag holds for it (its kind letter, or the
// address book's role flags). False when the tag is unknown or there is no
// current record.
bool isEntryOf(const RefList& list, const dbf::Table& table);

// The name check. `mode` as checkMode reads it; `citingWidth` is the width of
// the field being checked in mode "aux" (0: the list's own width). In mode
// "aux" a name added through the form comes back in `name`. False is a failed
// validation: the focus stays in the field. The list's table keeps its order
// and current record.
bool CLAVE(const RefList& list, QString& name, const QString& mode, int citingWidth = 0);

} // namespace reference
