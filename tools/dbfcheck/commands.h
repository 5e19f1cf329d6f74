// The sub-commands of dbfcheck. Each takes the arguments after its own flag,
// writes its report to `out` and a one-line reason for a failure to `err`, and
// returns the process exit code (0 success, 1 the input cannot be read or
// fails its check, 2 wrong usage).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dbfcheck {

using Args = std::vector<std::string>;

// --dump FILE: every visible record in record order, one line each.
int dump(const Args& args, std::ostream& out, std::ostream& err);

// FOLDER: every table's tags checked against their records, a line per tag.
int checkFolder(const Args& args, std::ostream& out, std::ostream& err);

// --order FILE TAG: the record numbers of a tag from top to bottom.
int printOrder(const Args& args, std::ostream& out, std::ostream& err);

} // namespace dbfcheck
