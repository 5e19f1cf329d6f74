// Index tags of the program's tables, as the index layer of the engine makes
// and reads them: building every tag of a table (with a per-record action,
// which drives the re-index's progress bar), choosing a tag by name as a
// table's order, and what the shared routines read through an order (seek,
// the last key, position and count).
//
// This is the one place where the data layer meets the index layer.
#pragma once

#include "data/schema.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace data {

// The action run for every record while a tag is built; returning false
// stops the build.
using TagProgress = std::function<bool()>;

// Creates every tag of `table` on the open table `t`, in the order of the
// schema, in its compound index (made when missing; a tag of the same name is
// replaced). `beforeTag` runs before each tag, `perRecord` for each record.
dbf::Status createTags(dbf::Table& t, const TableDef& table, const std::function<void(const TagDef&)>& beforeTag,
                       const TagProgress& perRecord);

} // namespace data
