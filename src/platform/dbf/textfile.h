// Fixed-width text files: a table's records as lines of their fields' bytes,
// side by side, each line ended by CR LF and the file by one 0x1A byte. The
// program exchanges files this way through a one-field work table, so that a
// line is exactly the field's text. Bytes are copied as they are (Windows-1252
// stays Windows-1252). Memo fields take no part.
#pragma once

#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>

namespace dbf {

inline constexpr char kTextEndOfFile = 0x1A;

// Writes every visible record of `table`, from the top of its current order,
// as one line to `textPath`, replacing the file if it exists (the new file is
// written beside it and renamed over it). The table's position is restored.
// Returns the number of lines written.
Result<std::uint32_t> copyToText(Table& table, const std::filesystem::path& textPath);

// Appends one record per line of `textPath`: fields are taken from the
// line's start in order of the fields, each its width; a short line leaves the
// rest blank and a long one is cut. A line ends at LF (a CR just before it is
// dropped, a lone CR is kept as text); the first 0x1A ends the file; a last
// line without CR LF counts. Numbers, dates and logicals are read from their
// text (a number too wide for its field is an error that stops the append).
// The records are written but not committed. Returns the number appended.
Result<std::uint32_t> appendFromText(Table& table, const std::filesystem::path& textPath);

} // namespace dbf
