// The sub-commands of dbfcheck. Each takes the arguments after its own flag,
// writes its report to `out` and a one-line reason for a failure to `err`, and
// returns the process exit code (0 success, 1 the input cannot be read or
// fails its check, 2 wrong usage).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dbf {
class CdxTag;
class Table;
} // namespace dbf

namespace dbfcheck {

using Args = std::vector<std::string>;

// --dump FILE: every visible record in record order, one line each.
int dump(const Args& args, std::ostream& out, std::ostream& err);

// FOLDER: every table's records checked against its header and its memo
// file, and its tags against its records, a line per finding and per tag.
int checkFolder(const Args& args, std::ostream& out, std::ostream& err);

// --order FILE TAG: the record numbers of a tag from top to bottom.
int printOrder(const Args& args, std::ostream& out, std::ostream& err);

// The checks of FOLDER (records.cpp). checkRecords writes a line, beginning
// with `name`, for damage, for a record count that differs from the header's
// and for each memo that cannot be read; it returns false when it wrote any.
bool checkRecords(dbf::Table& table, const std::string& name, std::ostream& out);
// For a tag that differs from its records: a line listing the records whose
// keys it lacks, and one for keys of records past the table's last.
void reportMissingKeys(dbf::Table& table, dbf::CdxTag& tag, const std::string& name, std::ostream& out);

} // namespace dbfcheck
