// Whole-table operations that work between files: creating a table from a
// structure, the rule that carries a record's values into another structure
// field by field, and appending the records of another table by that rule.
// (Pack and zap belong to the open table, table.h; fixed-width text to
// textfile.h.)
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace dbf {

// Creates an empty table with the given structure at `dbfPath` (version 0xF5
// with an FPT memo file of 64-byte blocks when a field is M, 0x03 otherwise).
// An existing table of that name is replaced: the new files are written
// beside the old ones, synced and renamed over them (the table file first),
// and a memo file the new table does not need is removed. The new table is
// not opened. Fails, leaving the old files as they were, with invalidArgument
// for a bad structure (see checkFieldSpecs), locked when the old table is open,
// ioError when the folder cannot be written.
Status createTable(const std::filesystem::path& dbfPath, const std::vector<FieldSpec>& fields);

// Carrying values by field name. Each field of the target structure takes the
// value of the source field of the same name (in any case); a target field
// the source lacks stays empty, and a source field the target lacks is
// dropped. Text is cut or blank-padded to the new width. Any other change is
// made only where nothing is lost:
//   - a number into a number field of another width or decimals, when the
//     field shows the same value (7.5 does not go into N 2, 12345 not into N 4);
//   - text that reads wholly as a number (isNumberText) into a number field,
//     on the same terms;
//   - text that reads wholly as a date ("YYYYMMDD", or day, month and
//     four-digit year separated by '-', '/' or '.') into a date field;
//   - text "T", ".T.", "S", "Y" / "F", ".F.", "N" (any case) into a logical;
//   - a number, date (in the date format of dtoc), logical ("T"/"F") or memo
//     into a text field when it fits its width;
//   - text into a memo, and a memo into a memo.
// Anything else stays empty. A blank value stays blank.
enum class CarryRule : std::uint8_t {
    sameBytes, // identical layout: the bytes as they stand
    text, // C to C of another width: cut or padded
    memoToMemo,
    textToMemo,
    memoToText, // only when the memo fits the field
    number, // N to N of another layout: only when the value survives
    textToNumber,
    textToDate,
    numberToText,
    dateToText,
    textToLogical,
    logicalToText,
};

struct FieldCarry {
    int from; // index of the source field
    int to; // index of the target field
    CarryRule rule;
    Field source; // the two fields placed at offset 0: their bytes alone are read and written
    Field target;
    // The caller reads the source memo's text for these rules.
    bool needsMemo() const { return rule == CarryRule::memoToMemo || rule == CarryRule::memoToText; }
};

// The pairs of same-named fields whose values carry over, in target order.
std::vector<FieldCarry> carryPlan(const std::vector<Field>& source, const std::vector<Field>& target);

// Carries one value by the rule of `c`. `raw`: the source field's bytes;
// `memo`: the source memo's text when c.needsMemo(). `out`: the target
// field's bytes (its width, blank on entry), written in place. Returns the
// text the target memo field must store (a view into `raw` or `memo`), or
// nothing when the value went into `out` or stays empty.
std::optional<std::string_view> carryValue(const FieldCarry& c, std::string_view raw, std::string_view memo, char* out);

// True when `text` is a number and nothing else: an optional sign, digits,
// and an optional point with digits ("12", "-3.5", ".5"); no blanks.
bool isNumberText(std::string_view text);

// Appends to `target` every record of `source` that is not flagged as deleted,
// in record order, carrying each field by the rule above (memo texts from an
// FPT or a DBT file). The source's position is restored afterwards; the
// appended records are written but not committed (the caller commits).
// Returns the number of records appended; on an error (a damaged memo, a
// failed write) returns it, keeping the records appended before it and the
// one being copied, partly filled.
Result<std::uint32_t> appendFrom(Table& target, Table& source);

// The same from the table file at `sourcePath`, opened read-only for the
// copy (failing with locked while another open holds it exclusively, and with
// notFound when the file or its memo file is missing).
Result<std::uint32_t> appendFrom(Table& target, const std::filesystem::path& sourcePath);

} // namespace dbf
