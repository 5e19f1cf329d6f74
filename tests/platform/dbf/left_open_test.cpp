// Tables another program left open: an xBase program that keeps a table open
// writes the record count into the header only when it closes, so when it is
// stopped after committing records the file holds more whole records than
// the header counts. They are read, appends go after them, and a record cut
// short at the end is ignored and reported.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// Header 32 + 3 * 32 + 1; records: flag, NOMBRE 8, NUM 4, NOTAS 10.
constexpr size_t kHeader = 129;
constexpr size_t kRecord = 23;

std::string nameOf(int i) { return std::string("N").append(std::to_string(i)); }
std::string memoOf(int i) { return "memo " + std::to_string(i); }

void appendRecords(Table& t, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        ASSERT_OK(t.appendBlank());
        ASSERT_OK(t.putText(0, nameOf(i)));
        ASSERT_OK(t.putNumber(1, i));
        ASSERT_OK(t.putMemo(2, memoOf(i)));
    }
}

// The files as another program leaves them: records 1-3 known to the header
// and the index, records 4-6 committed (records and memos on the disk) but
// neither counted in the header nor keyed in the index.
void writeLeftOpen(const fs::path& dir)
{
    ASSERT_OK(createTable(dir / "t.dbf",
        { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 },
            { "NOTAS", FieldType::memo, 0, 0 } }));
    {
        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        ASSERT_OK((*t)->createTag({ "NOMBRE", "upper(NOMBRE)", "", false }));
        appendRecords(**t, 1, 3);
        ASSERT_OK((*t)->close());
    }
    {
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        appendRecords(**t, 4, 6);
        ASSERT_OK((*t)->close());
    }
    std::string dbf = readBytes(dir / "t.dbf");
    ASSERT_EQ(dbf.size(), kHeader + 6 * kRecord + 1);
    putU32le(dbf, 4, 3);
    writeBytes(dir / "t.dbf", dbf);
}

void expectRecords(Table& t, int count)
{
    ASSERT_EQ(t.lastRec(), static_cast<std::uint32_t>(count));
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_OK(t.goTo(static_cast<std::uint32_t>(i)));
        EXPECT_EQ(t.text(0), nameOf(i) + std::string(8 - nameOf(i).size(), ' '));
        EXPECT_EQ(t.number(1), i);
        EXPECT_EQ(t.memo(2).value(), memoOf(i));
    }
}

} // namespace

TEST(LeftOpen, RecordsPastTheHeadersCountAreReadAndAppendsGoAfterThem)
{
    testsupport::TempDir dir;
    writeLeftOpen(dir.path());
    const std::string before = readBytes(dir / "t.dbf");
    {
        auto t = Table::open(dir / "t.dbf", { .access = Access::readOnly, .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->damage(), "");
        EXPECT_NE((*t)->countNote().find("counts 3 records but the file holds 6"), std::string::npos)
            << (*t)->countNote();
        expectRecords(**t, 6);
        std::uint32_t walked = 0;
        for (expectOk((*t)->goTop()); !(*t)->eof(); expectOk((*t)->skip(1)))
            ++walked;
        EXPECT_EQ(walked, 6u);
    }
    EXPECT_EQ(readBytes(dir / "t.dbf"), before); // opening writes nothing
    {
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        appendRecords(**t, 7, 7);
        ASSERT_OK((*t)->commit());
        ASSERT_OK((*t)->close());
    }
    const std::string after = readBytes(dir / "t.dbf");
    EXPECT_EQ(u32le(after, 4), 7u);
    EXPECT_EQ(after.size(), kHeader + 7 * kRecord + 1);
    auto t = Table::open(dir / "t.dbf", { .access = Access::readOnly, .noIndex = true });
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->countNote(), "");
    expectRecords(**t, 7);
}

TEST(LeftOpen, OpeningWritesTheCountOnlyWhenItCommits)
{
    testsupport::TempDir dir;
    writeLeftOpen(dir.path());
    {
        auto t = Table::open(dir / "t.dbf", { .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ(u32le(readBytes(dir / "t.dbf"), 4), 3u);
        ASSERT_OK((*t)->close());
    }
    EXPECT_EQ(u32le(readBytes(dir / "t.dbf"), 4), 6u);
}

TEST(LeftOpen, BytesAfterTheLastWholeRecordAreIgnoredAndReported)
{
    struct Case {
        const char* why;
        size_t keep; // bytes of the record area kept (past 6 whole records: appended)
        std::string tail; // bytes put after them
        std::uint32_t records;
    };
    const std::string eof(1, '\x1A');
    const Case cases[] = {
        { "a record cut short", kHeader + 5 * kRecord + 9, "", 5 },
        { "the end mark and other bytes", kHeader + 6 * kRecord, eof + std::string(2 * kRecord, 'x'), 6 },
        { "a record cut short after the end mark", kHeader + 6 * kRecord, eof + " N7", 6 },
        { "no end mark", kHeader + 6 * kRecord, "", 6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempDir dir;
        writeLeftOpen(dir.path());
        std::string dbf = readBytes(dir / "t.dbf");
        dbf.resize(c.keep);
        dbf += c.tail;
        writeBytes(dir / "t.dbf", dbf);
        {
            auto t = Table::open(dir / "t.dbf", { .noIndex = true });
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage(), "");
            if (c.keep + c.tail.size() == kHeader + 6 * kRecord)
                EXPECT_EQ((*t)->countNote().find("ignored"), std::string::npos) << (*t)->countNote();
            else
                EXPECT_NE((*t)->countNote().find("no whole record and are ignored"), std::string::npos)
                    << (*t)->countNote();
            expectRecords(**t, static_cast<int>(c.records));
            // The next record goes over the ignored bytes.
            appendRecords(**t, static_cast<int>(c.records) + 1, static_cast<int>(c.records) + 1);
            ASSERT_OK((*t)->close());
        }
        auto t = Table::open(dir / "t.dbf", { .access = Access::readOnly, .noIndex = true });
        ASSERT_TRUE(t.ok()) << t.status().toString();
        expectRecords(**t, static_cast<int>(c.records) + 1);
    }
}
