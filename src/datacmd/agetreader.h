// Where the completion lists come from: the names of each list's tag in its
// table, read from the tables the program has open, sorted as the engine
// sorts text (the Spanish collation). registerDataLayer installs it as the
// reader of the completion-list cache (shell/aget.h).
#pragma once

#include "shell/aget.h"

#include <QStringList>

// The names of the entries of `source`'s tag (trailing blanks cut), sorted by
// the engine's collation. Empty when the table is not open or the tag cannot
// be read (an engine error is reported as unexpected). The table's order and
// record are left as they were.
QStringList readCompletionList(const AGetSource& source);
