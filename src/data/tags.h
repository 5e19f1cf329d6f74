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
#include <string>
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

namespace data {

// Makes the tag `name` (matched on its first ten characters in any case) the
// order of `t`; an empty name goes back to record order. notFound when the
// table has no such tag.
dbf::Status selectOrder(dbf::Table& t, std::string_view name);
// The name of the tag that is the order of `t`, or empty for record order.
std::string orderName(const dbf::Table& t);
// Seeks `key` (already upper-cased, Windows-1252) in the order of `t`; true
// and on the first record whose key begins with it, or false at the end.
dbf::Result<bool> seekKey(dbf::Table& t, std::string_view key);
// The current record's position in the order (1-based; 0 at the end or when
// it is not in the order), and the number of keys of the order.
dbf::Result<std::uint64_t> keyPosition(dbf::Table& t);
dbf::Result<std::uint64_t> keyCount(dbf::Table& t);

} // namespace data
