// The bytes of the files we write follow the DBF and FPT formats field by
// field, they read back the same after a reopen, and the other versions of
// the format that the program meets (dBase III and IV, Visual FoxPro, a file
// without its end-of-file byte) read as their writers meant.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

const std::vector<FieldSpec> kBookFields = {
    { "TITULO", FieldType::character, 20, 0 },
    { "Precio", FieldType::numeric, 9, 2 },
    { "ANO", FieldType::numeric, 4, 0 },
    { "FCHADQ", FieldType::date, 0, 0 },
    { "PRESTADO", FieldType::logical, 0, 0 },
    { "OBSERV", FieldType::memo, 0, 0 },
};

std::unique_ptr<Table> openRw(const fs::path& p)
{
    auto t = Table::open(p);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    return t.ok() ? std::move(*t) : nullptr;
}

void expectToday(const std::string& bytes)
{
    const Date today = Date::today();
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.year - 1900);
    EXPECT_EQ(bytes[2], today.month);
    EXPECT_EQ(bytes[3], today.day);
}

} // namespace

TEST(DbfFile, NewTableWithMemoHasFoxProHeaderAndEmptyFpt)
{
    testsupport::TempDir dir;
    const fs::path p = dir / "libros.dbf";
    ASSERT_OK(createTable(p, kBookFields));

    const std::string b = readBytes(p);
    // With no records the file is the header and the 0x1A byte: 32 + 32 × 6 + 1 = 225 bytes, so
    // 226 in all.
    const size_t headerLength = 32 + 32 * kBookFields.size() + 1;
    ASSERT_EQ(b.size(), headerLength + 1);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xF5);
    expectToday(b);
    EXPECT_EQ(u32le(b, 4), 0u);
    EXPECT_EQ(u16le(b, 8), headerLength);
    // One deletion-flag byte plus the field widths. Date, logical and memo fields were given width
    // 0, yet they take 8, 1 and 10 bytes, so the record is 53 bytes.
    EXPECT_EQ(u16le(b, 10), 1u + 20 + 9 + 4 + 8 + 1 + 10);
    EXPECT_EQ(static_cast<unsigned char>(b[29]), 0x03); // Windows-1252
    struct Descriptor {
        const char* name;
        char type;
        int offset;
        int width;
        int decimals;
    };
    const Descriptor d[] = {
        { "TITULO", 'C', 1, 20, 0 },
        { "PRECIO", 'N', 21, 9, 2 },
        { "ANO", 'N', 30, 4, 0 },
        { "FCHADQ", 'D', 34, 8, 0 },
        { "PRESTADO", 'L', 42, 1, 0 },
        { "OBSERV", 'M', 43, 10, 0 },
    };
    // Each descriptor is 32 bytes, starting at byte 32. The name is zero-padded to 11 bytes, and
    // "Precio" is stored upper-cased. The offset counts the deletion flag, so the first field
    // starts at 1.
    for (size_t i = 0; i < 6; ++i) {
        const size_t at = 32 + 32 * i;
        const std::string name(d[i].name);
        EXPECT_EQ(b.substr(at, name.size()), name);
        EXPECT_EQ(b.substr(at + name.size(), 11 - name.size()), std::string(11 - name.size(), '\0'));
        EXPECT_EQ(b[at + 11], d[i].type);
        EXPECT_EQ(u32le(b, at + 12), static_cast<std::uint32_t>(d[i].offset));
        EXPECT_EQ(b[at + 16], d[i].width);
        EXPECT_EQ(b[at + 17], d[i].decimals);
    }
    // The 0x0D terminator is the last header byte. Since there are no records, the end-of-file
    // byte follows it at once.
    EXPECT_EQ(b[headerLength - 1], 0x0D);
    EXPECT_EQ(b[headerLength], 0x1A);

    const std::string m = readBytes(dir / "libros.fpt");
    // Only the 512-byte header exists. Its big-endian next-free block is 512 / 64 = 8, and the
    // block size sits big-endian in bytes 6 and 7.
    ASSERT_EQ(m.size(), 512u);
    EXPECT_EQ(u32be(m, 0), 8u); // first free block: just after the 512-byte header
    EXPECT_EQ(static_cast<unsigned char>(m[6]) << 8 | static_cast<unsigned char>(m[7]), 64);
}

TEST(DbfFile, TableWithoutMemoIsVersion03AndHasNoMemoFile)
{
    testsupport::TempDir dir;
    ASSERT_OK(createTable(dir / "idiomas.dbf", { { "IDIOMA", FieldType::character, 15, 0 } }));
    const std::string b = readBytes(dir / "idiomas.dbf");
    // Without a memo field the version byte is 0x03. The header is 32 + 32 + 1 = 65 bytes and a
    // record is 1 + 15 = 16 bytes.
    EXPECT_EQ(b[0], 0x03);
    EXPECT_EQ(u16le(b, 8), 65u);
    EXPECT_EQ(u16le(b, 10), 16u);
    EXPECT_FALSE(fs::exists(dir / "idiomas.fpt"));
}

TEST(DbfFile, WidestTextFieldRoundTrips)
{
    testsupport::TempDir dir;
    ASSERT_OK(createTable(dir / "autores.dbf",
        { { "AUCATEGOR", FieldType::character, 1, 0 }, { "AUNOTAS", FieldType::character, 255, 0 } }));
    const std::string b = readBytes(dir / "autores.dbf");
    // The width byte of the second descriptor is at 32 + 32 + 16, read unsigned. The record length
    // is 1 + 1 + 255 = 257.
    EXPECT_EQ(static_cast<unsigned char>(b[32 + 32 + 16]), 255);
    EXPECT_EQ(u16le(b, 10), 257u);
    auto t = openRw(dir / "autores.dbf");
    ASSERT_TRUE(t);
    ASSERT_OK(t->appendBlank());
    // A text longer than its field is cut to the width. The first 255 characters (254 'n' and the
    // '!') are kept, and "cut" is dropped.
    const std::string notes = std::string(254, 'n') + "!";
    ASSERT_OK(t->putText("AUNOTAS", notes + "cut"));
    ASSERT_OK(t->close());
    auto r = openRw(dir / "autores.dbf");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text("AUNOTAS"), notes);
}

TEST(DbfFile, RecordsAndMemosAreWrittenInTheFormat)
{
    testsupport::TempDir dir;
    const fs::path p = dir / "libros.dbf";
    ASSERT_OK(createTable(p, kBookFields));
    auto t = openRw(p);
    ASSERT_TRUE(t);
    ASSERT_OK(t->appendBlank());
    // The field name is given in lower case and still found. The text is longer than 20 bytes and
    // is stored cut to its first 20.
    ASSERT_OK(t->putText("titulo", "El a\xF1o del drag\xF3n y m\xE1s de veinte"));
    ASSERT_OK(t->putNumber("PRECIO", -5000));
    ASSERT_OK(t->putNumber("ANO", 1999));
    ASSERT_OK(t->putDate("FCHADQ", makeDate(2024, 2, 11)));
    ASSERT_OK(t->putLogical("PRESTADO", true));
    const std::string memo = "l\xEDnea uno\r\nl\xEDnea dos";
    ASSERT_OK(t->putMemo("OBSERV", memo));
    ASSERT_OK(t->appendBlank()); // left blank
    ASSERT_OK(t->appendBlank());
    ASSERT_OK(t->putNumber("PRECIO", 209.76));
    ASSERT_OK(t->commit());

    const std::string b = readBytes(p);
    const size_t hl = u16le(b, 8);
    const size_t rl = u16le(b, 10);
    EXPECT_EQ(u32le(b, 4), 3u);
    ASSERT_EQ(b.size(), hl + 3 * rl + 1);
    EXPECT_EQ(b.back(), 0x1A);
    // The record image holds the blank deletion flag, the text cut to 20 bytes, " -5000.00"
    // right-aligned with two decimals, "1999", the date as YYYYMMDD, "T", and the memo block 8
    // right-aligned in 10 bytes.
    EXPECT_EQ(b.substr(hl, rl),
        std::string(" El a\xF1o del drag\xF3n y ") + " -5000.00" + "1999" + "20240211" + "T" + "         8");
    // The record appended and left untouched is all spaces, its deletion flag included.
    EXPECT_EQ(b.substr(hl + rl, rl), std::string(rl, ' '));
    // PRECIO starts at offset 21 of the third record, the first two having been 1 + 20 bytes.
    EXPECT_EQ(b.substr(hl + 2 * rl + 21, 9), "   209.76");

    const std::string m = readBytes(dir / "libros.fpt");
    ASSERT_EQ(m.size(), 512u + 64u); // 8 + 20 bytes take one 64-byte block
    // The memo took block 8, so the next free block is 9.
    EXPECT_EQ(u32be(m, 0), 9u);
    EXPECT_EQ(u32be(m, 512), 1u); // text
    // The block holds a big-endian type and a big-endian length before the bytes. The memo is 20
    // bytes, so 28 bytes are used and the rest of the block is zero.
    EXPECT_EQ(u32be(m, 516), memo.size());
    EXPECT_EQ(m.substr(520, memo.size()), memo);
    EXPECT_EQ(m.substr(520 + memo.size()), std::string(64 - 8 - memo.size(), '\0'));
    ASSERT_OK(t->close());

    // Read back after reopening: the same values.
    auto r = openRw(p);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->lastRec(), 3u);
    ASSERT_OK(r->goTo(1));
    EXPECT_EQ(r->text("TITULO"), "El a\xF1o del drag\xF3n y ");
    EXPECT_EQ(r->number("PRECIO"), -5000);
    EXPECT_EQ(r->number("ANO"), 1999);
    EXPECT_EQ(r->date("FCHADQ"), makeDate(2024, 2, 11));
    EXPECT_TRUE(r->logical("PRESTADO"));
    EXPECT_EQ(r->memo("OBSERV").value(), memo);
    ASSERT_OK(r->goTo(2));
    // The blank record reads back empty in every field. Its memo pointer is spaces, and it reads
    // as an empty memo.
    EXPECT_TRUE(r->empty(0));
    EXPECT_TRUE(r->empty(1));
    EXPECT_TRUE(r->date("FCHADQ").empty());
    EXPECT_FALSE(r->logical("PRESTADO"));
    EXPECT_EQ(r->memo("OBSERV").value(), "");
    ASSERT_OK(r->goTo(3));
    EXPECT_DOUBLE_EQ(r->number("PRECIO"), 209.76);
}

TEST(DbfFile, HeaderDateGoesCurrentOnlyWhenSomethingIsWritten)
{
    testsupport::TempDir dir;
    const fs::path p = dir / "t.dbf";
    // buildDbf stamps 124, 3, 15 as the header date. Each record image is the flag byte plus the
    // 5-byte NOMBRE.
    writeBytes(p, buildDbf(0x03, { { "NOMBRE", 'C', 5 } }, { " Ana  ", " Eva  " }));
    const std::string before = readBytes(p);
    EXPECT_EQ(before[1], 124); // 2024-03-15 as built

    {
        auto t = openRw(p);
        ASSERT_TRUE(t);
        ASSERT_OK(t->goBottom());
        ASSERT_OK(t->close());
    }
    EXPECT_EQ(readBytes(p), before); // open, read, close: not a byte written

    auto t = openRw(p);
    ASSERT_TRUE(t);
    ASSERT_OK(t->goTo(2));
    ASSERT_OK(t->putText(0, "Luz"));
    ASSERT_OK(t->commit());
    const std::string after = readBytes(p);
    expectToday(after);
    // Bytes 4 onward are compared: the rest of the header (61 bytes) and the first record (6
    // bytes) are unchanged. Then come the rewritten second record and the kept end-of-file byte.
    EXPECT_EQ(after.substr(4), before.substr(4, 32 + 32 + 1 - 4 + 6) + " Luz  " + "\x1A");
}

TEST(DbfFile, MissingEndOfFileByteIsToleratedAndRestoredByAnAppend)
{
    testsupport::TempDir dir;
    const fs::path p = dir / "t.dbf";
    // The file is built without its 0x1A byte. The record count 2 comes from the header alone.
    writeBytes(p, buildDbf(0x03, { { "N", 'N', 3 } }, { "   1", "   2" }, false));
    auto t = openRw(p);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lastRec(), 2u);
    ASSERT_OK(t->goBottom());
    EXPECT_EQ(t->number(0), 2);
    ASSERT_OK(t->appendBlank());
    ASSERT_OK(t->putNumber(0, 3));
    ASSERT_OK(t->close());
    const std::string b = readBytes(p);
    EXPECT_EQ(u32le(b, 4), 3u);
    // The appended record is the blank flag plus "  3", and the end-of-file byte is written after
    // it again.
    EXPECT_EQ(b.substr(b.size() - 5), "   3\x1A");
}

TEST(DbfFile, VisualFoxProTableWithNullFlagsAndBinaryMemoPointers)
{
    testsupport::TempDir dir;
    // In this version a memo field is 4 bytes holding a binary little-endian block number. Here it
    // holds 9, and the second record's 0 means no memo.
    std::string rec1 = " Ana ";
    rec1 += std::string("\x09\x00\x00\x00", 4); // memo at block 9
    rec1 += '\0'; // null flags
    std::string rec2 = " Eva ";
    rec2 += std::string(4, '\0');
    rec2 += '\0';
    writeBytes(dir / "vfp.dbf",
        buildDbf(0x30, { { "NOMBRE", 'C', 4 }, { "NOTAS", 'M', 4, 0, 0 }, { "_NullFlags", '0', 1, 0, 0x05 } },
            { rec1, rec2 }, true, 263));
    // The memo file is ten 64-byte blocks. The next-free block is 10, the block size is at byte 7,
    // and block 9 starts at 9 × 64 = 576 with type 1, length 4 and "hola".
    std::string fpt(10 * 64, '\0');
    putU32be(fpt, 0, 10);
    fpt[7] = 64;
    putU32be(fpt, 576, 1); // block 9
    putU32be(fpt, 580, 4);
    fpt.replace(584, 4, "hola");
    writeBytes(dir / "vfp.fpt", fpt);

    auto t = Table::open(dir / "vfp.dbf", OpenOptions { Access::readOnly, false, true });
    ASSERT_TRUE(t.ok()) << t.status().toString();
    ASSERT_EQ((*t)->fieldCount(), 2); // the system column is not a field
    EXPECT_TRUE((*t)->field(1).binaryMemo);
    EXPECT_EQ((*t)->text("NOMBRE"), "Ana ");
    EXPECT_EQ((*t)->memo("NOTAS").value(), "hola");
    ASSERT_OK((*t)->skip(1));
    EXPECT_EQ((*t)->memo("NOTAS").value(), "");
    // The read-only table is released before the same file is opened again for writing.
    t.value().reset();

    // We read this version but do not write it: its null flags would go wrong.
    auto w = Table::open(dir / "vfp.dbf");
    ASSERT_TRUE(w.ok());
    // Opened with the default options the table opens, but each write is refused with notSupported
    // rather than risking wrong null flags.
    EXPECT_EQ((*w)->putText("NOMBRE", "Luz").code(), Status::Code::notSupported);
    EXPECT_EQ((*w)->appendBlank().code(), Status::Code::notSupported);
}

TEST(DbfFile, UnknownVersionsAndFieldTypesAreReportedNotGuessed)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        Status::Code code;
        const char* mentions;
    };
    // Each case must fail at open with notSupported, and its message must name what was refused:
    // the version byte, the field or the type letter.
    const Case cases[] = {
        { "dbase7", buildDbf(0x04, { { "A", 'C', 1 } }, {}), Status::Code::notSupported, "0x04" },
        { "integer", buildDbf(0x30, { { "CANT", 'I', 4 } }, {}, true, 263), Status::Code::notSupported, "CANT" },
        { "currency", buildDbf(0x03, { { "A", 'C', 1 }, { "PAGO", 'Y', 8 } }, {}), Status::Code::notSupported, "'Y'" },
        { "binarydate", buildDbf(0x03, { { "F", 'D', 4 } }, {}), Status::Code::notSupported, "F" },
    };
    for (const Case& c : cases) {
        const fs::path p = dir / (std::string(c.name) + ".dbf");
        writeBytes(p, c.bytes);
        auto t = Table::open(p);
        ASSERT_FALSE(t.ok()) << c.name;
        EXPECT_EQ(t.status().code(), c.code) << c.name << ": " << t.status().toString();
        EXPECT_NE(t.status().message().find(c.mentions), std::string::npos) << t.status().toString();
        // A refused file is left byte for byte as it was.
        EXPECT_EQ(readBytes(p), c.bytes) << c.name;
    }
}

TEST(DbfFile, FieldStructureIsCheckedAtCreation)
{
    testsupport::TempDir dir;
    struct Case {
        const char* why;
        std::vector<FieldSpec> fields;
    };
    // Each field list breaks one rule checked at creation. Among them, names may have at most 10
    // characters and names differing only in case count as duplicates.
    const Case cases[] = {
        { "no fields", {} },
        { "long name", { { "NOMBRELARGO", FieldType::character, 5, 0 } } },
        { "digit first", { { "1A", FieldType::character, 5, 0 } } },
        { "blank in name", { { "A B", FieldType::character, 5, 0 } } },
        { "twice", { { "A", FieldType::character, 5, 0 }, { "a", FieldType::numeric, 5, 0 } } },
        { "text too wide", { { "A", FieldType::character, 256, 0 } } },
        { "number too wide", { { "A", FieldType::numeric, 21, 0 } } },
        { "too many decimals", { { "A", FieldType::numeric, 4, 3 } } },
        { "date width", { { "A", FieldType::date, 6, 0 } } },
        { "memo width", { { "A", FieldType::memo, 4, 0 } } },
    };
    for (const Case& c : cases) {
        const Status s = createTable(dir / "x.dbf", c.fields);
        EXPECT_EQ(s.code(), Status::Code::invalidArgument) << c.why;
        // A rejected creation leaves neither the table nor anything else in the folder.
        EXPECT_FALSE(fs::exists(dir / "x.dbf")) << c.why;
    }
    EXPECT_EQ(fs::directory_iterator(dir.path()), fs::directory_iterator()); // no temporary file left
}

namespace {

// The work a commit is given runs on another thread while the record is
// synced, runs also when nothing needs a sync, and its failure is the
// commit's once the sync went well: the record is in the file all the same.
TEST(DbfFile, WorkGivenToACommitRunsBesideItsSyncAndItsFailureIsReported)
{
    testsupport::TempDir dir;
    ASSERT_OK(createTable(dir / "idiomas.dbf", { { "IDIOMA", FieldType::character, 15, 0 } }));
    // This works on the lower record-file layer directly: one record is written by number and then
    // committed.
    auto opened = DbfFile::open(dir / "idiomas.dbf", Access::readWrite);
    ASSERT_TRUE(opened.ok());
    DbfFile& file = *opened.value();
    const std::string record = " Español        ";
    ASSERT_OK(file.writeRecord(1, record.data()));
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    // The work runs on another thread while the record is synced. Its corruption status becomes
    // the commit's result because the sync itself went well.
    const Status failed = file.commit([&] {
        ranOn = std::this_thread::get_id();
        return Status::corruption("index damaged");
    });
    EXPECT_EQ(failed.code(), Status::Code::corruption);
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, caller);

    // Nothing left to sync: the work runs here and its outcome is returned.
    bool ran = false;
    // The record is already synced, so there is nothing to sync. The work then runs on the calling
    // thread and the commit returns its outcome.
    EXPECT_OK(file.commit([&] {
        ran = true;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        return Status();
    }));
    EXPECT_TRUE(ran);
    ASSERT_OK(file.close());
    auto again = DbfFile::open(dir / "idiomas.dbf", Access::readOnly);
    ASSERT_TRUE(again.ok());
    // After reopening, the record is there although the first commit reported a failure.
    EXPECT_EQ(again.value()->recordCount(), 1u);
}

} // namespace
