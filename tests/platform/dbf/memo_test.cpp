// Memo files: an FPT rewrite reuses its blocks when the text fits and takes
// new blocks at the end when not; FPT files of other block sizes and with
// other engines' header extensions read; dBase III and IV DBT memos read and
// are never written.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/record.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

std::uint32_t memoBlock(Table& t, int field)
{
    auto b = readMemoBlock(t.field(field), t.record().data());
    EXPECT_TRUE(b.ok());
    return b.ok() ? *b : 0;
}

// A one-record table with memo field M pointing at `block`, in `version`.
void writeMemoTable(const fs::path& p, unsigned char version, std::uint32_t block)
{
    std::string ptr = block ? std::to_string(block) : std::string();
    ptr.insert(0, 10 - ptr.size(), ' ');
    writeBytes(p, buildDbf(version, { { "ID", 'C', 2 }, { "M", 'M', 10 } }, { " 01" + ptr }));
}

} // namespace

// A committed text is never written over: a crash or a power cut before
// the next commit would leave the committed record pointing at a text it
// never had. A change that stores a text twice reuses the blocks it took.
TEST(Memo, RewriteReusesOnlyBlocksTheChangeTookItself)
{
    testsupport::TempDir dir;
    ASSERT_OK(createTable(dir / "m.dbf", { { "M", FieldType::memo, 0, 0 } }));
    auto opened = Table::open(dir / "m.dbf");
    ASSERT_TRUE(opened.ok());
    Table& t = **opened;
    ASSERT_OK(t.appendBlank());
    ASSERT_OK(t.putMemo(0, "corto"));
    ASSERT_OK(t.putMemo(0, "corto, otra vez")); // same change: its own block again
    ASSERT_OK(t.commit());
    EXPECT_EQ(memoBlock(t, 0), 8u);
    EXPECT_EQ(fs::file_size(dir / "m.fpt"), 512u + 64);

    ASSERT_OK(t.putMemo(0, std::string(56, 'x'))); // would fit, but block 8 is committed
    ASSERT_OK(t.commit());
    EXPECT_EQ(memoBlock(t, 0), 9u);
    EXPECT_EQ(t.memo(0).value(), std::string(56, 'x'));
    EXPECT_EQ(readBytes(dir / "m.fpt").substr(8 * 64 + 8, 15), "corto, otra vez"); // untouched

    ASSERT_OK(t.putMemo(0, std::string(57, 'y'))); // two new blocks at the end
    ASSERT_OK(t.putMemo(0, "otra vez corto")); // fits in them: this change's own
    ASSERT_OK(t.commit());
    EXPECT_EQ(memoBlock(t, 0), 10u);
    EXPECT_EQ(t.memo(0).value(), "otra vez corto");
    EXPECT_EQ(fs::file_size(dir / "m.fpt"), 512u + 4 * 64);

    ASSERT_OK(t.putMemo(0, "")); // an empty memo points nowhere
    ASSERT_OK(t.commit());
    EXPECT_EQ(t.rawField(0), std::string(10, ' '));
    EXPECT_TRUE(t.empty(0));
    ASSERT_OK(t.close());
    EXPECT_EQ(u32be(readBytes(dir / "m.fpt"), 0), 12u);
}

TEST(Memo, FptWithOtherBlockSizesAndHeaderExtensionsReads)
{
    testsupport::TempDir dir;
    for (std::uint32_t blockSize : { 32u, 512u, 1024u }) {
        SCOPED_TRACE(blockSize);
        // An extension area after the first 512 bytes, as some engines keep,
        // and garbage in the unused header bytes.
        std::string fpt(1024, '\0');
        fpt.replace(8, 8, "OtherEng");
        fpt.replace(512, 9, "FlexFile3");
        const std::uint32_t block = (1024 + blockSize - 1) / blockSize;
        const std::string text(150, 'q');
        const size_t at = static_cast<size_t>(block) * blockSize;
        fpt.resize(at + 8 + text.size() + 7, '\0');
        putU32be(fpt, at, 1);
        putU32be(fpt, at + 4, static_cast<std::uint32_t>(text.size()));
        fpt.replace(at + 8, text.size(), text);
        putU32be(fpt, 0, static_cast<std::uint32_t>((fpt.size() + blockSize - 1) / blockSize));
        fpt[6] = static_cast<char>(blockSize >> 8);
        fpt[7] = static_cast<char>(blockSize & 0xFF);
        writeBytes(dir / "f.fpt", fpt);
        writeMemoTable(dir / "f.dbf", 0xF5, block);

        auto t = Table::open(dir / "f.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        EXPECT_EQ((*t)->memo("M").value(), text);
        // A longer text goes after everything there, never over it.
        const std::string longer(1100, 'z'); // more than the old blocks hold at any of these sizes
        ASSERT_OK((*t)->putMemo("M", longer));
        ASSERT_OK((*t)->close());
        const std::string after = readBytes(dir / "f.fpt");
        EXPECT_EQ(after.substr(0, at + 8 + text.size()),
            fpt.substr(0, at + 8 + text.size()).replace(0, 4, after.substr(0, 4)));
        auto r = Table::open(dir / "f.dbf");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ((*r)->memo("M").value(), longer);
        EXPECT_GE(memoBlock(**r, 1) * static_cast<std::uint64_t>(blockSize), fpt.size());
    }
}

TEST(Memo, WrongNextFreeBlockNeverLeadsToOverwriting)
{
    testsupport::TempDir dir;
    std::string fpt(512 + 64, '\0');
    putU32be(fpt, 0, 3); // says block 3 is free, which lies inside the header
    fpt[7] = 64;
    putU32be(fpt, 512, 1);
    putU32be(fpt, 516, 5);
    fpt.replace(520, 5, "first");
    writeBytes(dir / "w.fpt", fpt);
    std::string records = buildDbf(0xF5, { { "M", 'M', 10 } }, { "          8", "           " });
    writeBytes(dir / "w.dbf", records);
    auto t = Table::open(dir / "w.dbf");
    ASSERT_TRUE(t.ok());
    ASSERT_OK((*t)->goTo(2));
    ASSERT_OK((*t)->putMemo(0, "second"));
    ASSERT_OK((*t)->goTo(1));
    EXPECT_EQ((*t)->memo(0).value(), "first");
    ASSERT_OK((*t)->goTo(2));
    EXPECT_EQ((*t)->memo(0).value(), "second");
    EXPECT_EQ(memoBlock(**t, 0), 9u);
}

TEST(Memo, DbaseThreeAndFourMemosRead)
{
    testsupport::TempDir dir;
    // dBase III: 512-byte blocks, text ended by 0x1A 0x1A, here over two blocks.
    const std::string longText = std::string(600, 'a') + "\r\nfin";
    std::string dbt3(512, '\0');
    putU32le(dbt3, 0, 3);
    dbt3 += longText + "\x1A\x1A";
    dbt3.resize(3 * 512, '\0');
    writeBytes(dir / "d3.dbt", dbt3);
    writeMemoTable(dir / "d3.dbf", 0x83, 1);

    // dBase IV: block size in the header, FF FF 08 00 and the length with the
    // eight header bytes.
    std::string dbt4(512, '\0');
    putU32le(dbt4, 0, 2);
    putU16le(dbt4, 20, 512);
    const std::string text4 = "se\xF1or Pe\361a";
    std::string entry("\xFF\xFF\x08\x00", 4);
    entry += std::string(4, '\0');
    putU32le(entry, 4, static_cast<std::uint32_t>(8 + text4.size()));
    entry += text4;
    dbt4 += entry;
    dbt4.resize(2 * 512, '\0');
    writeBytes(dir / "d4.dbt", dbt4);
    writeMemoTable(dir / "d4.dbf", 0x8B, 1);

    for (const char* name : { "d3.dbf", "d4.dbf" }) {
        auto t = Table::open(dir / name);
        ASSERT_TRUE(t.ok()) << name << ": " << t.status().toString();
        EXPECT_EQ((*t)->memo("M").value(), std::string(name) == "d3.dbf" ? longText : text4);
        // DBT files are read, never written: any change to such a table is refused.
        const Status s = (*t)->putText("ID", "02");
        EXPECT_EQ(s.code(), Status::Code::notSupported) << s.toString();
        EXPECT_EQ((*t)->appendBlank().code(), Status::Code::notSupported);
    }
    EXPECT_EQ(readBytes(dir / "d3.dbt"), dbt3);
}

TEST(Memo, MissingMemoFileIsReported)
{
    testsupport::TempDir dir;
    writeMemoTable(dir / "sin.dbf", 0xF5, 8);
    auto t = Table::open(dir / "sin.dbf");
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.status().code(), Status::Code::notFound);
    EXPECT_NE(t.status().message().find("sin.fpt"), std::string::npos) << t.status().toString();
}

TEST(Memo, MemoFileIsFoundInAnyCase)
{
    testsupport::TempDir dir;
    ASSERT_OK(createTable(dir / "x.dbf", { { "M", FieldType::memo, 0, 0 } }));
    {
        auto t = Table::open(dir / "x.dbf");
        ASSERT_TRUE(t.ok());
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putMemo(0, "texto"));
    }
    fs::rename(dir / "x.dbf", dir / "LIBROS.DBF");
    fs::rename(dir / "x.fpt", dir / "LIBROS.FPT");
    auto t = Table::open(dir / "LIBROS.DBF");
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->memo(0).value(), "texto");
}

// A file cut short inside its last memo: rewriting that memo with a longer
// text that still fits its block grows the file, and the text reads back.
TEST(Memo, RewritingTheLastMemoOfAShortFileGrowsIt)
{
    testsupport::TempDir dir;
    std::string fpt(512 + 20, '\0');
    putU32be(fpt, 0, 2);
    fpt[6] = 2; // block size 512
    putU32be(fpt, 512, 1);
    putU32be(fpt, 516, 0);
    writeBytes(dir / "c.fpt", fpt);
    auto memo = MemoFile::open(dir / "c.fpt", MemoFormat::fpt, Access::readWrite);
    ASSERT_TRUE(memo.ok());
    const std::string text(300, 'x');
    auto block = (*memo)->write(1, text);
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(*block, 1u);
    auto back = (*memo)->read(1);
    ASSERT_TRUE(back.ok()) << back.status().message();
    EXPECT_EQ(*back, text);
}
