// Whole-table operations that work between files: creating a table from a
// structure and appending the records of another table field by field. (Pack
// and zap belong to the open table, table.h; fixed-width text to textfile.h.)
#pragma once

#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>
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

// Appends to `target` every record of `source` that is not flagged as deleted,
// in record order, copying each field into the target field of the same name
// (in any case): text is cut or blank-padded to the target's width, numbers
// are rewritten with the target's decimals, memo texts are carried over (from
// an FPT or a DBT file), and text and memo fields feed each other. Target
// fields without a same-named source field of a compatible type stay empty.
// The source's position is restored afterwards; the appended records are
// written but not committed (the caller commits). Returns the number of
// records appended; on an error (a number too wide for its target field, a
// damaged memo) returns it, keeping the records appended before it and the
// one being copied, partly filled.
Result<std::uint32_t> appendFrom(Table& target, Table& source);

// The same from the table file at `sourcePath`, opened read-only for the
// copy (failing with locked while another open holds it exclusively, and with
// notFound when the file or its memo file is missing).
Result<std::uint32_t> appendFrom(Table& target, const std::filesystem::path& sourcePath);

} // namespace dbf
