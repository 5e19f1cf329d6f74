// The index of a table another program left open: the table holds records
// past its header's count whose keys the index may lack. A writable open
// refuses such an index (as one left being changed) without writing the
// corrected count, so the refusal holds until a re-index makes the index
// again with every record.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Header 32 + 2 * 32 + 1; records: flag, NOMBRE 8, NUM 4.
constexpr size_t kHeader = 97;
constexpr size_t kRecord = 13;

std::string nameOf(int i) { return std::string("N").append(std::to_string(i)); }

void appendRecords(Table& t, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        ASSERT_OK(t.appendBlank());
        ASSERT_OK(t.putText(0, nameOf(i)));
        ASSERT_OK(t.putNumber(1, i));
    }
}

// Records 1-3 counted by the header and keyed in the index; records 4-6
// committed to the file but not counted, and keyed only up to keyedUpTo (the
// rest written past the index, as by an engine that had not yet written its
// index). The tag PAR leaves record 5 out by its condition.
void writeLeftOpen(const fs::path& dir, int keyedUpTo = 3)
{
    ASSERT_OK(
        createTable(dir / "t.dbf", { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 } }));
    {
        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_OK((*t)->createTags({ { "NOMBRE", "upper(NOMBRE)", "", false }, { "PAR", "NUM", "NUM <> 5", false } }));
        appendRecords(**t, 1, keyedUpTo);
        ASSERT_OK((*t)->close());
    }
    {
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        appendRecords(**t, keyedUpTo + 1, 6);
        ASSERT_OK((*t)->close());
    }
    std::string dbf = readBytes(dir / "t.dbf");
    ASSERT_EQ(dbf.size(), kHeader + 6 * kRecord + 1);
    putU32le(dbf, 4, 3);
    writeBytes(dir / "t.dbf", dbf);
}

// The record numbers of the NOMBRE order, first to last.
std::vector<std::uint32_t> walkByName(Table& t)
{
    std::vector<std::uint32_t> seen;
    EXPECT_OK(t.selectOrder("NOMBRE"));
    EXPECT_OK(t.goTop());
    while (!t.eof()) {
        seen.push_back(t.recno());
        EXPECT_OK(t.skip());
    }
    return seen;
}

} // namespace

TEST(LeftOpenIndex, AWritableOpenRefusesAnIndexLackingAKeyAndLeavesTheFileAsItWas)
{
    // No extra record keyed, or all but the last.
    for (int keyedUpTo : { 3, 5 }) {
        SCOPED_TRACE(keyedUpTo);
        testsupport::TempDir dir;
        writeLeftOpen(dir.path(), keyedUpTo);
        const std::string before = readBytes(dir / "t.dbf");
        const std::string beforeIndex = readBytes(dir / "t.cdx");

        auto refused = Table::open(dir / "t.dbf");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.status().code(), Status::Code::corruption);
        EXPECT_NE(refused.status().message().find("records 4 to 6"), std::string::npos) << refused.status().message();
        // Nothing was written: not even the corrected count, which would make
        // the stale index look sound to the next open.
        EXPECT_EQ(readBytes(dir / "t.dbf"), before);
        EXPECT_EQ(readBytes(dir / "t.cdx"), beforeIndex);
        auto again = Table::open(dir / "t.dbf");
        EXPECT_EQ(again.status().code(), Status::Code::corruption);

        // The table itself still opens, with or without writing.
        auto plain = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(plain.ok()) << plain.status().toString();
        EXPECT_EQ((*plain)->lastRec(), 6u);
        ASSERT_OK((*plain)->close());
    }
}

// Another engine that syncs its index with each commit leaves every key of
// the records it did not count: the table opens for writing with its index,
// and the next commit writes the count.
TEST(LeftOpenIndex, AnIndexHoldingEveryExtraKeyOpensAndTheNextCommitWritesTheCount)
{
    testsupport::TempDir dir;
    writeLeftOpen(dir.path(), 6);
    const std::string before = readBytes(dir / "t.dbf");
    {
        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_NE((*t)->index(), nullptr);
        EXPECT_EQ((*t)->countFinding().headerCount, 3u);
        EXPECT_EQ((*t)->countFinding().wholeRecords, 6u);
        EXPECT_EQ(readBytes(dir / "t.dbf"), before); // opening wrote nothing
        EXPECT_EQ(walkByName(**t), (std::vector<std::uint32_t> { 1, 2, 3, 4, 5, 6 }));
        ASSERT_OK((*t)->goTo(6));
        ASSERT_OK((*t)->putText(0, "A6"));
        ASSERT_OK((*t)->commit());
        EXPECT_EQ(u32le(readBytes(dir / "t.dbf"), 4), 6u);
        EXPECT_EQ(walkByName(**t), (std::vector<std::uint32_t> { 6, 1, 2, 3, 4, 5 }));
        std::vector<std::string> report;
        EXPECT_OK((*t)->index()->check(report));
        ASSERT_OK((*t)->close());
    }
    auto t = Table::open(dir / "t.dbf");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->countNote(), "");
}

TEST(LeftOpenIndex, AReadOnlyOpenReadsTheIndexAsItStandsForItsCheck)
{
    testsupport::TempDir dir;
    writeLeftOpen(dir.path());
    auto t = Table::open(dir / "t.dbf", { .access = Access::readOnly });
    ASSERT_TRUE(t.ok()) << t.status().toString();
    ASSERT_NE((*t)->index(), nullptr);
    EXPECT_EQ(walkByName(**t), (std::vector<std::uint32_t> { 1, 2, 3 }));
    std::vector<std::string> report;
    EXPECT_EQ((*t)->index()->check(report).code(), Status::Code::corruption);
}

TEST(LeftOpenIndex, AReindexMakesTheIndexWithEveryRecordAndEditingWorks)
{
    testsupport::TempDir dir;
    writeLeftOpen(dir.path());
    {
        // What the re-index does: the index file goes, the tags are made
        // again from the records.
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_OK((*t)->deleteIndex());
        ASSERT_OK((*t)->createTag({ "NOMBRE", "upper(NOMBRE)", "", false }));
        ASSERT_OK((*t)->close());
    }
    auto t = Table::open(dir / "t.dbf");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->countNote(), "");
    EXPECT_EQ(walkByName(**t), (std::vector<std::uint32_t> { 1, 2, 3, 4, 5, 6 }));
    auto found = (*t)->seek("N5");
    ASSERT_TRUE(found.ok() && *found) << found.status().toString();
    ASSERT_EQ((*t)->recno(), 5u);
    ASSERT_OK((*t)->putText(0, "A5"));
    ASSERT_OK((*t)->commit());
    EXPECT_EQ(walkByName(**t), (std::vector<std::uint32_t> { 5, 1, 2, 3, 4, 6 }));
    std::vector<std::string> report;
    EXPECT_OK((*t)->index()->check(report));
}

TEST(LeftOpenIndex, OnlyRecordsPastTheCountMakeTheIndexUntrusted)
{
    // The count's other findings leave the index in use: a record that was
    // never committed is no record the index should have keyed.
    struct Case {
        const char* name;
        std::uint32_t headerCount;
        size_t cutBytes; // taken off the end of the sound file (end byte included)
        DbfFile::CountFinding expected;
    };
    const Case cases[] = {
        { "sound", 3, 0, { 3, 3, 0 } },
        { "header one ahead, last record missing", 4, 0, { 4, 3, 0 } },
        { "last record cut mid-way", 3, 1 + 5, { 3, 2, kRecord - 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_OK(createTable(
            dir / "t.dbf", { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 } }));
        {
            auto t = Table::open(dir / "t.dbf");
            ASSERT_TRUE(t.ok()) << t.status().toString();
            ASSERT_OK((*t)->createTag({ "NOMBRE", "upper(NOMBRE)", "", false }));
            appendRecords(**t, 1, 3);
            ASSERT_OK((*t)->close());
        }
        std::string dbf = readBytes(dir / "t.dbf");
        putU32le(dbf, 4, c.headerCount);
        dbf.resize(dbf.size() - c.cutBytes);
        writeBytes(dir / "t.dbf", dbf);

        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_NE((*t)->index(), nullptr);
        const DbfFile::CountFinding& f = (*t)->countFinding();
        EXPECT_EQ(f.headerCount, c.expected.headerCount);
        EXPECT_EQ(f.wholeRecords, c.expected.wholeRecords);
        EXPECT_EQ(f.strayBytes, c.expected.strayBytes);
    }
}
