// Helpers of the data core's tests (and of the data commands' tests): tables of any structure written with
// given records, whole tables read back as text, and a complete data folder.
#pragma once

#include "data/schema.h"
#include "data/structure.h"
#include "data/tags.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/workareas.h"
#include "platform/dbf/xbase.h"
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datatest {

namespace fs = std::filesystem;

// One field's value, written by the field's type: C text, N number, D
// "YYYYMMDD", L "T"/"F", M memo text.
struct Cell {
    std::string field;
    std::string value;
};
using Record = std::vector<Cell>;
// A record read back: field name -> value as text (trailing blanks cut;
// numbers as stored, trimmed; dates "YYYYMMDD"; logicals "T"/"F"/""; memos).
using Row = std::map<std::string, std::string>;

inline dbf::FieldSpec field(const char* name, char type, int width = 0, int decimals = 0)
{
    return dbf::FieldSpec { name, static_cast<dbf::FieldType>(type), width, decimals };
}

// Writes a table with the fields and records given; records whose position
// (0-based) is in `deleted` are flagged as deleted.
inline void writeTable(const fs::path& path, const std::vector<dbf::FieldSpec>& fields,
    const std::vector<Record>& records, const std::set<size_t>& deleted = {})
{
    ASSERT_TRUE(dbf::createTable(path, fields).ok()) << path;
    auto opened = dbf::Table::open(path);
    ASSERT_TRUE(opened.ok()) << opened.status().toString();
    dbf::Table& t = **opened;
    for (size_t r = 0; r < records.size(); ++r) {
        ASSERT_TRUE(t.appendBlank().ok());
        for (const Cell& c : records[r]) {
            const int i = t.fieldIndex(c.field);
            ASSERT_GE(i, 0) << c.field;
            dbf::Status s;
            switch (t.field(i).type) {
            case dbf::FieldType::numeric:
            case dbf::FieldType::floating:
                s = t.putNumber(i, dbf::val(c.value));
                break;
            case dbf::FieldType::date:
                s = t.putDate(i, dbf::dateFromDtos(c.value));
                break;
            case dbf::FieldType::logical:
                s = t.putLogical(i, c.value == "T");
                break;
            case dbf::FieldType::memo:
                s = t.putMemo(i, c.value);
                break;
            default:
                s = t.putText(i, c.value);
            }
            ASSERT_TRUE(s.ok()) << c.field << ": " << s.toString();
        }
        if (deleted.count(r)) {
            ASSERT_TRUE(t.deleteRecord().ok());
        }
    }
    ASSERT_TRUE(t.close().ok());
}

// Every record of a table in record order (deleted ones too when asked).
inline std::vector<Row> readTable(const fs::path& path, bool withDeleted = false)
{
    std::vector<Row> rows;
    dbf::OpenOptions options;
    options.access = dbf::Access::readOnly;
    options.deletedHidden = false;
    auto opened = dbf::Table::open(path, options);
    EXPECT_TRUE(opened.ok()) << path << ": " << opened.status().toString();
    if (!opened.ok())
        return rows;
    dbf::Table& t = **opened;
    for (std::uint32_t r = 1; r <= t.lastRec(); ++r) {
        EXPECT_TRUE(t.goTo(r).ok());
        if (t.deleted() && !withDeleted)
            continue;
        Row row;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const dbf::Field& f = t.field(i);
            std::string v;
            switch (f.type) {
            case dbf::FieldType::memo: {
                auto m = t.memo(i);
                v = m.ok() ? *m : "<damaged>";
                break;
            }
            case dbf::FieldType::date:
                v = std::string(dbf::trimRight(dbf::dtos(t.date(i))));
                break;
            case dbf::FieldType::logical:
                if (!(t.empty(i) && dbf::emptyText(t.rawField(i))))
                    v = t.logical(i) ? 'T' : 'F';
                break;
            default:
                v = std::string(dbf::trimLeft(dbf::trimRight(t.rawField(i))));
            }
            row[f.name] = v;
        }
        if (withDeleted)
            row["*"] = std::string(t.deleted() ? "*" : "");
        rows.push_back(row);
    }
    (void)t.close();
    return rows;
}

// The file names of a folder, sorted.
inline std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

inline std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data folder holding all eighteen tables, empty, each of them with all
// its tags.
inline void makeDataFolder(const fs::path& folder)
{
    dbf::WorkAreas areas;
    const data::RebuildOutcome outcome = data::rebuildAll(folder, areas);
    ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();
    const dbf::Status indexed = data::indexFolder(folder);
    ASSERT_TRUE(indexed.ok()) << indexed.toString();
}

} // namespace datatest
