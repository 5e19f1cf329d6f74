// Building the tables of the data folder with the structure of schema.h, and
// carrying each old table's records into its new structure, without ever
// putting a committed record at risk.
//
// A table is rebuilt under the temporary name "na" (na.dbf, na.fpt) beside
// the old one. Once the new files are complete and synced, a small marker
// file (na.swap) names the table, and the new files are renamed over the
// old ones; then the marker goes. The old index is removed before the marker
// is written, so the start-up always finds an index missing after a crash in
// the switch and runs the rebuild, whose first step (recoverDataFolder)
// finishes the switch the marker names. Without a marker the "na" files are
// an unfinished build and are simply removed: the old table is intact.
//
// These functions use no widgets; the rebuild command (rebuild.h) drives them
// under its progress dialog and the developer data generator calls them
// directly.
#pragma once

#include "data/schema.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"
#include "platform/dbf/workareas.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace data {

// The fields of a table as the engine creates them.
std::vector<dbf::FieldSpec> fieldSpecs(const TableDef& table);

struct TableOutcome {
    std::uint32_t records = 0; // records carried over
    bool memoFileMissing = false; // the old table's memo file was missing
    std::uint32_t lostMemoRecords = 0; // records whose memos were lost with it
};

// Rebuilds one table in `folder`: a new table of its structure, with the
// live records of the old one (when there is one) carried over by field name
// (see carry.h), swapped in for the old files. The old index file is gone
// afterwards. The exchange work table is made empty instead. `areas` are
// closed first: no table may be open while its files change. On failure the old table's files are as they were
// (the temporary files are removed) and the error says what went wrong.
dbf::Result<TableOutcome> rebuildTable(
    const std::filesystem::path& folder, const TableDef& table, dbf::WorkAreas& areas);

struct TableFailure {
    const TableDef* table; // the table that could not be rebuilt (its files are as they were)
    dbf::Status error; // why
};

struct RebuildOutcome {
    std::vector<TableFailure> failures; // in the order of the run
    std::vector<const TableDef*> lostMemos; // tables whose memos were lost (memo file missing)
    bool ok() const { return failures.empty(); }
    bool failed(const TableDef& table) const;
};

// Rebuilds the eighteen tables in order, calling `onTable` before each. A
// table that fails keeps its old files, index included, and the run goes on
// with the others, so one damaged or held table never costs the others
// their new structure. Leftovers of an interrupted rebuild are dealt with
// first (recoverDataFolder); a switch there that cannot be finished stops
// the run before any table is touched, reported as a failure of the table
// concerned.
RebuildOutcome rebuildAll(const std::filesystem::path& folder, dbf::WorkAreas& areas,
    const std::function<void(const TableDef&)>& onTable = {});

// Finishes a switch of files that a crash interrupted (the marker names the
// table) and removes the temporary files left behind by an interrupted
// rebuild or rewrite (the "na" files, the marker, the engine's temporary
// files of processes that are no longer running). Never touches a table's
// own files except to finish a switch whose new files are complete. Returns
// the table whose switch could not be finished (its files are left as they
// are) with the error, or nullptr and ok.
std::pair<const TableDef*, dbf::Status> recoverDataFolder(const std::filesystem::path& folder);

// Names of the temporary files.
inline constexpr const char* kBuildName = "na";
inline constexpr const char* kSwapMarker = "na.swap";

} // namespace data
