// Index tags of the program's tables as the engine's index layer makes and
// reads them: indexing a table (pack, the software environment conversion,
// every tag of the schema with a per-record action that drives the
// re-index's progress bar), indexing a whole folder without any window, and
// what the shared routines read through an order (seek, key position and
// count).
//
// This is the one place where the data layer meets the index layer.
#pragma once

#include "data/schema.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace data {

// The action run for every record while a tag is built; returning false
// stops the build.
using TagProgress = std::function<bool()>;

// Creates every tag of `table` on the open table `t`, in the order of the
// schema, in its compound index (made when missing; a tag of the same name
// is replaced). All the tags are built together in one read of the records,
// their keys sorted by the engine's own threads; `perRecord` runs on the
// calling thread once for each record read. `sortBudget`: the build's sort
// memory in bytes, 0 for the engine's default.
dbf::Status createTags(dbf::Table& t, const TableDef& table, const TagProgress& perRecord, std::size_t sortBudget = 0);

// Removes the deleted records of the open table for good (the pack); a
// table without any leaves its file as it is rather than rewriting it.
dbf::Status packTable(dbf::Table& t);

// What the software environment conversion does to one record: an old record
// with neither environment gets the old environment 3, which the integrity
// pass turns into environment 2; any other record keeps what it has.
struct Environments {
    int legacy; // SOENTORNO
    int current; // SOENTORNO6
};
Environments convertedEnvironment(Environments e);
// Applies it to every record of the open software table and commits; the
// table ends on its first record.
dbf::Status convertSoftwareEnvironments(dbf::Table& t);

// Indexes the whole folder without windows: every index file removed and
// each table given all its tags. `asReindex` also packs each table and
// converts the software environments first, as the re-index does; without it
// deleted records stay (out of every tag) and the records are as written.
// Stops at the first error, naming the table. For developer tools,
// benchmarks and tests.
dbf::Status indexFolder(const std::filesystem::path& folder, bool asReindex = true);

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
