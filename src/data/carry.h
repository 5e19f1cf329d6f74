// Carrying the records of a table file of any earlier structure into a new
// table being written: the copy by field name that the structure rebuild makes.
//
// Each field of the new table takes the value of the old field of the same
// name by the engine's carrying rule (dbf::carryValue, bulk.h): text is cut
// or blank-padded to the new width, any other change is made only where
// nothing is lost, and a field the old table lacks stays empty. Records
// flagged as deleted are left behind.
//
// The old table is read for reading only and never changed. When its memo
// file is missing the other fields are still carried and the memos stay
// empty (the result says how many records had a memo that was lost).
#pragma once

#include "platform/dbf/status.h"

#include <cstdint>
#include <filesystem>

namespace data {

class TableWriter;

struct CarryResult {
    std::uint32_t records = 0; // records appended
    bool memoFileMissing = false; // the old table names a memo file that is not there
    std::uint32_t lostMemoRecords = 0; // records whose memo texts could not be carried
};

// Appends the live records of the table file `oldTable` to `target` (the
// caller finishes the new table). Fails, with the records appended so
// far left in `target`, when the old table cannot be read whole: locked by
// another open, damaged (records missing, a memo that cannot be read), or of
// a format the engine does not read.
dbf::Result<CarryResult> carryRecords(TableWriter& target, const std::filesystem::path& oldTable);

} // namespace data
