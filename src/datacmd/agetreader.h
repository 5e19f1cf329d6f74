// Where the completion lists come from: the names of each list's tag in its
// table, read from the tables the program has open, sorted as the engine
// sorts text (the Spanish collation). registerDataLayer installs it as the
// reader of the completion-list cache (shell/aget.h).
#pragma once

#include "platform/dbf/status.h"
#include "shell/aget.h"

#include <QStringList>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dbf {
class Table;
}

// The names of the entries of `source`'s tag (trailing blanks cut), sorted by
// the engine's collation. Empty when the table is not open or the tag cannot
// be read (an engine error is reported as unexpected). The table's order and
// record are left as they were.
QStringList readCompletionList(const AGetSource& source);

// The records of the tag `tag` of `t` in key order (the tag's direction),
// read from the index alone: no record is read and the table's order and
// record do not move. notFound when the table has no such tag.
dbf::Result<std::vector<std::uint32_t>> tagRecordsInKeyOrder(dbf::Table& t, std::string_view tag);
