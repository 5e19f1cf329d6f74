// Damaged files: each opens with a clear error or reads what is sound, never
// crashes and never writes a byte. A table whose records stop short of its
// header's count by more than one, or whose memo file is damaged, becomes
// read-only; one record short is an interrupted commit, and the table opens
// sound without it (records past the header's count: left_open_test.cpp).
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

// A sound three-record table with memos, as the engine writes it.
void writeSound(const fs::path& dir)
{
    // Three fields give each record 1 deletion byte, 8 bytes of NOMBRE, 4 of NUM and a 10-byte
    // memo pointer, which is where the 23 of kRecord comes from.
    ASSERT_OK(createTable(dir / "t.dbf",
        { { "NOMBRE", FieldType::character, 8, 0 }, { "NUM", FieldType::numeric, 4, 0 },
            { "NOTAS", FieldType::memo, 0, 0 } }));
    auto t = Table::open(dir / "t.dbf");
    ASSERT_TRUE(t.ok());
    // Record i holds NUM = i and the memo "memo i", so the readers below can check every record
    // they reach against its own number.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText(0, "N" + std::to_string(i)));
        ASSERT_OK((*t)->putNumber(1, i));
        ASSERT_OK((*t)->putMemo(2, "memo " + std::to_string(i)));
    }
    // Closing puts both files on the disk, so the tests can read and damage their raw bytes.
    ASSERT_OK((*t)->close());
}

// Offsets in the sound table: header 32 + 3 * 32 + 1, records of 23 bytes.
constexpr size_t kHeader = 129;
// Record 2 therefore starts at 129 + 23 = 152, and record 4 would start at 129 + 3 * 23 = 198.
constexpr size_t kRecord = 23;
// The memo pointer comes after the deletion byte, NOMBRE and NUM, at 13 bytes into the record, and
// fills the last 10 of its 23 bytes.
constexpr size_t kMemoField = 1 + 8 + 4;

using Damage = std::function<void(std::string& dbf, std::string& fpt)>;

// Overwrites record recno's memo pointer in place; for recno 2 that is bytes 165 to 174. ten must
// hold exactly ten characters, or every later byte of the file shifts.
void setMemoPointer(std::string& dbf, int recno, const std::string& ten)
{
    dbf.replace(kHeader + static_cast<size_t>(recno - 1) * kRecord + kMemoField, 10, ten);
}

} // namespace

// Each case damages a fresh copy, opens it, and expects the given code, a message naming t.dbf,
// and both files byte for byte as they were.
TEST(Corruption, DamagedHeadersFailToOpenWithAClearError)
{
    struct Case {
        const char* why;
        Damage damage;
        Status::Code code;
    };
    // Bytes 8 and 10 of the header hold the header and record lengths. Field descriptors start at
    // 32, 64 and 96 for NOMBRE, NUM and NOTAS, with the type at byte 11, the width at 16 and the
    // decimals at 17. An empty memo file is the one case that opens, reporting its damage instead.
    const Case cases[] = {
        { "empty file", [](std::string& d, std::string&) { d.clear(); }, Status::Code::corruption },
        { "ten bytes", [](std::string& d, std::string&) { d.resize(10); }, Status::Code::corruption },
        { "header cut", [](std::string& d, std::string&) { d.resize(70); }, Status::Code::corruption },
        { "header length 40", [](std::string& d, std::string&) { putU16le(d, 8, 40); }, Status::Code::corruption },
        { "header length past the end", [](std::string& d, std::string&) { putU16le(d, 8, 60000); },
            Status::Code::corruption },
        { "record length 1", [](std::string& d, std::string&) { putU16le(d, 10, 1); }, Status::Code::corruption },
        { "record length short of the fields", [](std::string& d, std::string&) { putU16le(d, 10, 20); },
            Status::Code::corruption },
        { "nameless field", [](std::string& d, std::string&) { d.replace(64, 11, std::string(11, '\0')); },
            Status::Code::corruption },
        { "text width 0", [](std::string& d, std::string&) { d[32 + 16] = 0; }, Status::Code::corruption },
        { "number width 30", [](std::string& d, std::string&) { d[64 + 16] = 30; }, Status::Code::corruption },
        { "decimals past width", [](std::string& d, std::string&) { d[64 + 17] = 4; }, Status::Code::corruption },
        { "memo width 3", [](std::string& d, std::string&) { d[96 + 16] = 3; }, Status::Code::corruption },
        { "field type G", [](std::string& d, std::string&) { d[96 + 11] = 'G'; }, Status::Code::notSupported },
        { "version 0x02", [](std::string& d, std::string&) { d[0] = 0x02; }, Status::Code::notSupported },
        { "memo file empty", [](std::string&, std::string& f) { f.clear(); }, Status::Code::ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempDir dir;
        writeSound(dir.path());
        std::string dbf = readBytes(dir / "t.dbf");
        std::string fpt = readBytes(dir / "t.fpt");
        c.damage(dbf, fpt);
        writeBytes(dir / "t.dbf", dbf);
        writeBytes(dir / "t.fpt", fpt);
        {
            auto t = Table::open(dir / "t.dbf");
            if (c.code == Status::Code::ok) {
                ASSERT_TRUE(t.ok()) << t.status().toString();
                EXPECT_NE((*t)->damage(), "");
            } else {
                ASSERT_FALSE(t.ok());
                EXPECT_EQ(t.status().code(), c.code) << t.status().toString();
                EXPECT_NE(t.status().message().find("t.dbf"), std::string::npos) << t.status().toString();
            }
        }
        // Opening a file, even one it refuses, must leave the file unchanged.
        EXPECT_EQ(readBytes(dir / "t.dbf"), dbf);
        EXPECT_EQ(readBytes(dir / "t.fpt"), fpt);
    }
}

TEST(Corruption, TruncatedTableReadsItsSoundRecordsAndRefusesWrites)
{
    // All three cases leave the header counting more than one record past what the file holds,
    // which makes the table read-only rather than an interrupted commit.
    const std::pair<const char*, Damage> cases[] = {
        { "cut in the second record", [](std::string& d, std::string&) { d.resize(kHeader + kRecord + 5); } },
        { "count far beyond the file", [](std::string& d, std::string&) { putU32le(d, 4, 0xFFFFFFFF); } },
        { "cut after the header", [](std::string& d, std::string&) { d.resize(kHeader); } },
    };
    // These are the whole records each case leaves. A cut 5 bytes into record 2 leaves 1. A huge
    // count over an intact file leaves all 3. A cut right after the header leaves none.
    const std::uint32_t sound[] = { 1, 3, 0 };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].first);
        testsupport::TempDir dir;
        writeSound(dir.path());
        std::string dbf = readBytes(dir / "t.dbf");
        std::string fpt = readBytes(dir / "t.fpt");
        cases[k].second(dbf, fpt);
        // Only the table is rewritten; the untouched memo file is still compared afterwards to
        // prove nothing was written to it.
        writeBytes(dir / "t.dbf", dbf);
        {
            auto t = Table::open(dir / "t.dbf");
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_NE((*t)->damage().find("records"), std::string::npos) << (*t)->damage();
            EXPECT_EQ((*t)->lastRec(), sound[k]);
            std::uint32_t seen = 0;
            // The walk must see exactly the sound records, in order, each with its own number and
            // memo.
            for (expectOk((*t)->goTop()); !(*t)->eof(); expectOk((*t)->skip(1))) {
                ++seen;
                EXPECT_EQ((*t)->number(1), seen);
                EXPECT_EQ((*t)->memo(2).value(), "memo " + std::to_string(seen));
            }
            EXPECT_EQ(seen, sound[k]);
            // Every kind of write is refused as corruption. putText runs only when a record exists
            // to be positioned on.
            EXPECT_EQ((*t)->appendBlank().code(), Status::Code::corruption);
            if (sound[k] > 0) {
                ASSERT_OK((*t)->goTop());
                EXPECT_EQ((*t)->putText(0, "x").code(), Status::Code::corruption);
            }
            EXPECT_EQ((*t)->pack().code(), Status::Code::corruption);
            EXPECT_EQ((*t)->zap().code(), Status::Code::corruption);
        }
        EXPECT_EQ(readBytes(dir / "t.dbf"), dbf);
        EXPECT_EQ(readBytes(dir / "t.fpt"), fpt);
    }
}

// A crash inside the sync of an append's commit may leave the header
// counting the new record while the file lacks it, wholly or in part.
TEST(Corruption, HeaderOneRecordAheadIsAnInterruptedCommit)
{
    const std::pair<const char*, size_t> cuts[] = {
        { "record missing", kHeader + 3 * kRecord },
        { "record cut short", kHeader + 3 * kRecord + 7 },
    };
    for (const auto& [why, length] : cuts) {
        SCOPED_TRACE(why);
        testsupport::TempDir dir;
        writeSound(dir.path());
        std::string dbf = readBytes(dir / "t.dbf");
        dbf.resize(length);
        putU32le(dbf, 4, 4);
        writeBytes(dir / "t.dbf", dbf);
        {
            // Reading only: the table is sound and nothing is written.
            auto t = Table::open(dir / "t.dbf", { .access = Access::readOnly });
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage(), "");
            EXPECT_NE((*t)->countNote().find("never committed"), std::string::npos) << (*t)->countNote();
            EXPECT_EQ((*t)->lastRec(), 3u);
        }
        EXPECT_EQ(readBytes(dir / "t.dbf"), dbf);
        {
            // Opened for writing, the same file appends a fourth record and commits it like a
            // sound table.
            auto t = Table::open(dir / "t.dbf");
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage(), "");
            ASSERT_EQ((*t)->lastRec(), 3u);
            ASSERT_OK((*t)->appendBlank());
            ASSERT_OK((*t)->putText(0, "N4"));
            ASSERT_OK((*t)->putNumber(1, 4));
            ASSERT_OK((*t)->putMemo(2, "memo 4"));
            ASSERT_OK((*t)->commit());
            ASSERT_OK((*t)->close());
        }
        auto t = Table::open(dir / "t.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->damage(), "");
        ASSERT_EQ((*t)->lastRec(), 4u);
        // 129 + 4 * 23 + 1 = 222 bytes. The new record takes the place of the missing or partial
        // one, with one trailing byte after the records, as in the sound table.
        EXPECT_EQ(readBytes(dir / "t.dbf").size(), kHeader + 4 * kRecord + 1);
        for (std::uint32_t r = 1; r <= 4; ++r) {
            ASSERT_OK((*t)->goTo(r));
            EXPECT_EQ((*t)->number(1), r);
            EXPECT_EQ((*t)->memo(2).value(), "memo " + std::to_string(r));
        }
    }
}

// Bad pointers and lengths spoil only record 2's memo. A memo file whose header is broken also
// makes the whole table read-only.
TEST(Corruption, DamagedMemosFailAloneAndTheRestReads)
{
    struct Case {
        const char* why;
        Damage damage;
        bool tableDamaged; // the memo file itself is broken: the table is read-only
    };
    // The length damage is written at memo file offset 512 + 64 + 4, in big-endian form, and this
    // test expects record 2's memo to fail. Cutting the memo file at 586 bytes still leaves record
    // 1's memo readable. Bytes 6 and 7 of the memo file hold the block size.
    const Case cases[] = {
        { "pointer past the end", [](std::string& d, std::string&) { setMemoPointer(d, 2, "     99999"); }, false },
        { "pointer at the maximum", [](std::string& d, std::string&) { setMemoPointer(d, 2, "4294967295"); }, false },
        { "pointer not a number", [](std::string& d, std::string&) { setMemoPointer(d, 2, "      12AB"); }, false },
        { "pointer too large", [](std::string& d, std::string&) { setMemoPointer(d, 2, "9999999999"); }, false },
        { "pointer into the header", [](std::string& d, std::string&) { setMemoPointer(d, 2, "         2"); }, false },
        { "length past the end", [](std::string&, std::string& f) { putU32be(f, 512 + 64 + 4, 5000); }, false },
        { "length of 4 GB", [](std::string&, std::string& f) { putU32be(f, 512 + 64 + 4, 0xFFFFFFF0); }, false },
        { "memo file cut", [](std::string&, std::string& f) { f.resize(512 + 64 + 10); }, false },
        { "block size 0", [](std::string&, std::string& f) { f[6] = 0, f[7] = 0; }, true },
        { "memo header cut", [](std::string&, std::string& f) { f.resize(3); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::TempDir dir;
        writeSound(dir.path());
        std::string dbf = readBytes(dir / "t.dbf");
        std::string fpt = readBytes(dir / "t.fpt");
        c.damage(dbf, fpt);
        writeBytes(dir / "t.dbf", dbf);
        writeBytes(dir / "t.fpt", fpt);
        {
            auto t = Table::open(dir / "t.dbf");
            ASSERT_TRUE(t.ok()) << t.status().toString();
            EXPECT_EQ((*t)->damage().empty(), !c.tableDamaged) << (*t)->damage();
            ASSERT_OK((*t)->goTo(2));
            // The record's own fields still read, whatever happened to its memo.
            EXPECT_EQ((*t)->number(1), 2); // the record itself is sound
            auto memo = (*t)->memo(2);
            EXPECT_EQ(memo.status().code(), Status::Code::corruption) << memo.status().toString();
            EXPECT_FALSE(memo.status().message().empty());
            ASSERT_OK((*t)->goTo(1));
            // When only a pointer or length is bad, the other memos still read. When the memo file
            // itself is broken, any write is refused instead.
            if (!c.tableDamaged)
                EXPECT_EQ((*t)->memo(2).value(), "memo 1");
            else
                EXPECT_EQ((*t)->putNumber(1, 5).code(), Status::Code::corruption);
        }
        // Unchanged bytes are required only in the read-only cases, where no write was possible.
        if (c.tableDamaged) {
            EXPECT_EQ(readBytes(dir / "t.dbf"), dbf);
            EXPECT_EQ(readBytes(dir / "t.fpt"), fpt);
        }
    }
}
