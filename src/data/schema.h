// The data folder's eighteen tables, declared in one place: file name, alias,
// the label the structure rebuild shows, every field in file order (name,
// type, width, decimals) and every index tag in the order it stands in the
// table's compound index (name, key expression, FOR condition, direction).
//
// Everything that makes or opens a table reads it from here: the structure
// rebuild creates each table with exactly these fields, the re-index creates
// exactly these tags, the table opening uses the aliases, and the developer
// data generator writes its folders through the same declarations. Key and
// FOR expressions are kept in the text form that is stored in the index file
// and evaluated by the table engine, so other xBase tools read them alike.
//
// All data here is constant and lives for the whole program; the views
// returned stay valid for ever. Thread-safe (read-only).
#pragma once

#include "platform/dbf/dbffile.h"

#include <span>
#include <string>
#include <string_view>

namespace data {

struct FieldDef {
    std::string_view name; // upper case, at most 10 characters
    dbf::FieldType type; // C, N, D, L or M: the tables use no other
    int width;
    int decimals;
};

struct TagDef {
    std::string_view name; // as the program asks for it; stored cut to 10 characters
    std::string_view key; // key expression
    std::string_view condition; // FOR condition (every tag has one)
    bool descending;
};

struct TableDef {
    std::string_view file; // base name in lower case, without extension ("libros")
    std::string_view alias; // work-area alias ("LI")
    const char16_t* label; // what the structure rebuild shows; nullptr when it shows nothing
    std::span<const FieldDef> fields;
    std::span<const TagDef> tags; // empty for the exchange work table, which has no index

    bool hasMemo() const;
    bool hasIndex() const { return !tags.empty(); }
    // "libros.dbf", "libros.fpt", "libros.cdx".
    std::string dbfName() const { return std::string(file) + ".dbf"; }
    std::string fptName() const { return std::string(file) + ".fpt"; }
    std::string cdxName() const { return std::string(file) + ".cdx"; }
    // The field of that name (any case), or nullptr.
    const FieldDef* field(std::string_view name) const;
};

// The longest tag name the compound index keeps.
inline constexpr size_t kMaxTagName = 10;

// The eighteen tables, in the order the structure rebuild handles them.
std::span<const TableDef> tables();

// The table of a file name given in any case, with or without ".dbf"
// ("Libros", "CanDisc", "LIBROS.DBF"); nullptr when it is none of ours.
const TableDef* tableByName(std::string_view name);
// The table opened under an alias (any case); nullptr when none is.
const TableDef* tableByAlias(std::string_view alias);

// The name a tag is stored under: its first ten characters, upper-cased
// ("COMPOSITORES" is stored as "COMPOSITOR").
std::string storedTagName(std::string_view name);
// The tag of `table` that a name asked for reaches: matched on the first ten
// characters in any case ("compositores" reaches COMPOSITORES, whose stored
// name is COMPOSITOR). nullptr when the table has no such tag.
const TagDef* findTag(const TableDef& table, std::string_view requested);

// One table of the re-index, in the order it runs.
struct ReindexStep {
    const TableDef* table;
    bool openUnderFileName; // opened under its file name rather than its alias
    bool deleteIndexFirst; // its old .cdx is deleted before the pack
    const char16_t* label; // what the progress dialog shows while its tags are built
};
std::span<const ReindexStep> reindexSteps();

// One table of the opening of all tables, in the order it runs.
struct OpenStep {
    std::string_view name; // as the program passes it ("CanDisc")
    std::string_view alias;
    bool withIndex; // opened naming its .cdx; false: opened without naming one
};
std::span<const OpenStep> openAllSteps();

} // namespace data
