// Fixed-width text: the exchange file's lines copied out of and into a
// one-field work table, byte for byte, with the edge cases of line ends.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/dbf/textfile.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The single field LINEA is 8 bytes wide. That width is why "abc" comes back as "abc" plus
        // five blanks, and why longer lines are cut to 8 bytes in the cases below.
        ASSERT_OK(createTable(dir / "intermed.dbf", { { "LINEA", FieldType::character, 8, 0 } }));
        auto t = Table::open(dir / "intermed.dbf");
        ASSERT_TRUE(t.ok());
        table = std::move(*t);
    }

    // Collects field 0 of every record, from goTop up to eof, so a test can compare the whole
    // table against a list of expected 8-byte lines.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (expectOk(table->goTop()); !table->eof(); expectOk(table->skip(1)))
            out.emplace_back(table->text(0));
        return out;
    }

    testsupport::TempDir dir;
    std::unique_ptr<Table> table;
};

} // namespace

TEST_F(TextFileTest, CopyWritesLinesOfTheFieldWidthWithCrLfAndAFinalEof)
{
    // There are four records: one longer than the field, one shorter, one that gets deleted, and
    // one left empty. Each shows a different way a record becomes a line.
    for (const char* text : { "0Descripci\xF3n larga", "1Ana", "2borrada", "" }) {
        ASSERT_OK(table->appendBlank());
        ASSERT_OK(table->putText(0, text));
        // Only the record starting with '2' is deleted. It produces no line in the expected
        // output, and the count below is 3 for four records.
        if (text[0] == '2')
            ASSERT_OK(table->deleteRecord());
    }
    // The file starts with other bytes, so the exact match below shows that copyToText replaces
    // the file's contents instead of adding to them.
    writeBytes(dir / "out.kvr", "old contents that must go");
    auto n = copyToText(*table, dir / "out.kvr");
    ASSERT_TRUE(n.ok()) << n.status().toString();
    EXPECT_EQ(*n, 3u);
    // Traced: "0Descripción larga" is cut to "0Descrip", "1Ana" is padded to 8 with blanks, and
    // the empty record gives 8 blanks. Each line ends in CR LF, and the file closes with one 0x1A
    // byte.
    EXPECT_EQ(readBytes(dir / "out.kvr"), std::string("0Descrip\r\n1Ana    \r\n        \r\n\x1A"));

    // After zap no records are left, so the output holds only the closing 0x1A byte.
    ASSERT_OK(table->zap());
    n = copyToText(*table, dir / "empty.kvr");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(readBytes(dir / "empty.kvr"), "\x1A");
}

TEST_F(TextFileTest, AppendReadsEveryKindOfLineEnd)
{
    struct Case {
        const char* why;
        std::string bytes;
        std::vector<std::string> records;
    };
    // Every expected record is exactly 8 bytes. Short lines are blank-padded, long ones are cut,
    // and bytes such as a lone CR or accented characters stay as they were.
    const std::vector<Case> cases = {
        { "crlf and eof", "abc\r\ndef\r\n\x1A", { "abc     ", "def     " } },
        { "last line without crlf", "abc\r\ndef", { "abc     ", "def     " } },
        { "lone lf", "abc\ndef\n", { "abc     ", "def     " } },
        { "empty line", "abc\r\n\r\ndef\r\n", { "abc     ", "        ", "def     " } },
        { "empty file", "", {} },
        { "only eof", "\x1A", {} },
        { "text after eof", "abc\r\n\x1Axyz\r\n", { "abc     " } },
        { "lone cr is text", "a\rb\r\n", { "a\rb     " } },
        { "long line cut", "123456789ABC\r\n", { "12345678" } },
        { "cr before eof", "abc\r\x1A", { "abc     " } },
        { "exact width", "12345678\r\n", { "12345678" } },
        { "accents kept", "a\xF1o \xC1\r\n", { "a\xF1o \xC1   " } },
    };
    for (const Case& c : cases) {
        // Emptying the table before each case means both the returned count and lines() reflect
        // that case alone.
        ASSERT_OK(table->zap());
        writeBytes(dir / "in.kvr", c.bytes);
        auto n = appendFromText(*table, dir / "in.kvr");
        ASSERT_TRUE(n.ok()) << c.why << ": " << n.status().toString();
        EXPECT_EQ(*n, c.records.size()) << c.why;
        EXPECT_EQ(lines(), c.records) << c.why;
    }
    // A missing input file is reported as notFound rather than as a successful append of zero
    // records.
    EXPECT_EQ(appendFromText(*table, dir / "missing.kvr").status().code(), Status::Code::notFound);
}

TEST_F(TextFileTest, CrLfSplitAcrossReadBlocks)
{
    // Lines of 6 bytes up to 262140, then "abc" with its CR as the last byte
    // of the first 256 KiB block and its LF as the first of the next.
    std::string bytes;
    // 43690 lines of 6 bytes make 262140 bytes. "abc\r" adds 4 more, which puts the CR at index
    // 262143, the last byte of a 262144-byte block, and the LF at 262144.
    for (int i = 0; i < 43690; ++i)
        bytes += "abcd\r\n";
    bytes += "abc\r\nxyz\r\n\x1A";
    // These checks fail first if the arithmetic above stops putting CR LF across the block
    // boundary, so the test cannot pass without covering that case.
    ASSERT_EQ(bytes[262143], '\r');
    ASSERT_EQ(bytes[262144], '\n');
    writeBytes(dir / "big.kvr", bytes);
    auto n = appendFromText(*table, dir / "big.kvr");
    ASSERT_TRUE(n.ok());
    // 43690 lines plus "abc" and "xyz" make 43692. If the split CR LF were read as two line ends,
    // an extra empty record would change this count.
    EXPECT_EQ(*n, 43692u);
    // Record 43691 is the "abc" line, which follows the 43690 earlier records; so goTo counts
    // records from 1.
    ASSERT_OK(table->goTo(43691));
    EXPECT_EQ(table->text(0), "abc     ");
    ASSERT_OK(table->skip(1));
    EXPECT_EQ(table->text(0), "xyz     ");
}

TEST(TextFile, SeveralFieldsRoundTrip)
{
    testsupport::TempDir dir;
    // The field widths are 6, 7 with 2 decimals, 8 for the date and 1 for the logical. The memo
    // adds nothing to the text, so each line is 22 bytes, as the blank line below shows.
    const std::vector<FieldSpec> fields = { { "NOMBRE", FieldType::character, 6, 0 },
        { "IMPORTE", FieldType::numeric, 7, 2 }, { "FECHA", FieldType::date, 0, 0 }, { "OK", FieldType::logical, 0, 0 },
        { "NOTAS", FieldType::memo, 0, 0 } };
    ASSERT_OK(createTable(dir / "a.dbf", fields));
    ASSERT_OK(createTable(dir / "b.dbf", fields));
    auto a = Table::open(dir / "a.dbf");
    auto b = Table::open(dir / "b.dbf");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_OK((*a)->appendBlank());
    ASSERT_OK((*a)->putText("NOMBRE", "Mu\xF1oz"));
    ASSERT_OK((*a)->putNumber("IMPORTE", -12.5));
    ASSERT_OK((*a)->putDate("FECHA", makeDate(2023, 12, 31)));
    ASSERT_OK((*a)->putLogical("OK", true));
    ASSERT_OK((*a)->putMemo("NOTAS", "not in the text"));
    ASSERT_OK((*a)->appendBlank());
    ASSERT_OK(copyToText(**a, dir / "a.txt").status());
    // Traced: "Muñoz" is 5 bytes, padded to 6. -12.5 is written right-aligned in 7 as " -12.50",
    // the date as "20231231" and true as "T". The memo text does not appear.
    EXPECT_EQ(
        readBytes(dir / "a.txt"), std::string("Mu\xF1oz  -12.5020231231T\r\n") + std::string(22, ' ') + "\r\n\x1A");
    // Reading the file back splits each line at the same field widths, so table b gets the values
    // of table a in every field except the memo.
    auto n = appendFromText(**b, dir / "a.txt");
    ASSERT_TRUE(n.ok()) << n.status().toString();
    ASSERT_EQ(*n, 2u);
    ASSERT_OK((*b)->goTop());
    EXPECT_EQ((*b)->text("NOMBRE"), "Mu\xF1oz ");
    EXPECT_EQ((*b)->number("IMPORTE"), -12.5);
    EXPECT_EQ((*b)->date("FECHA"), makeDate(2023, 12, 31));
    EXPECT_TRUE((*b)->logical("OK"));
    EXPECT_EQ((*b)->memo("NOTAS").value(), "");
    ASSERT_OK((*b)->skip(1));
    // The whole raw record is compared, so the blank line must turn back into exactly the bytes of
    // a blank record.
    EXPECT_EQ((*b)->record(), (*a)->record()); // the blank record stays blank
}
