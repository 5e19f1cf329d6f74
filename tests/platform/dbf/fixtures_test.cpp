// Tables written by another xBase engine read exactly. Every field and memo of
// the mixed table is compared with a small independent reading of the bytes
// done here, and a few values are checked by hand (accents, ñ, Ç, CR LF in a
// memo, negative numbers, empty dates, deleted records).
#include "dbf_test_helpers.h"

#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const std::string& name) { return testsupport::fixturesDir() / "xbase" / name; }

std::unique_ptr<Table> openFixture(const std::string& name, bool deletedHidden = true)
{
    OpenOptions o;
    o.access = Access::readOnly;
    o.deletedHidden = deletedHidden;
    auto t = Table::open(fixture(name), o);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    return t.ok() ? std::move(*t) : nullptr;
}

// The record numbers a tag of the fixture lists (the other engine's walk).
std::set<std::uint32_t> tagRecords(const std::string& ordersFile, const std::string& tag)
{
    std::ifstream in(fixture(ordersFile));
    std::string line;
    std::set<std::uint32_t> out;
    bool inTag = false;
    while (std::getline(in, line)) {
        if (line.rfind("TAG ", 0) == 0) {
            inTag = line.rfind("TAG " + tag + " ", 0) == 0;
            continue;
        }
        if (!inTag)
            continue;
        std::istringstream words(line);
        std::uint32_t r;
        while (words >> r)
            out.insert(r);
    }
    return out;
}

} // namespace

TEST(Fixtures, MixedTableHeaderAndFields)
{
    auto t = openFixture("mixed.dbf");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->header().version, kVersionFoxMemo);
    EXPECT_EQ(t->lastRec(), 3000u);
    EXPECT_EQ(t->header().headerLength, 322u);
    EXPECT_EQ(t->header().recordLength, 88u);
    EXPECT_EQ(t->damage(), "");
    struct Expected {
        const char* name;
        FieldType type;
        int width;
        int decimals;
    };
    const Expected fields[] = {
        { "MXTIPO", FieldType::character, 1, 0 },
        { "MXNOMBRE", FieldType::character, 40, 0 },
        { "MXCODIGO", FieldType::character, 10, 0 },
        { "MXPRECIO", FieldType::numeric, 10, 2 },
        { "MXNUMERO", FieldType::numeric, 5, 0 },
        { "MXFECHA", FieldType::date, 8, 0 },
        { "MXPRESTA", FieldType::logical, 1, 0 },
        { "MXVALOR", FieldType::numeric, 2, 0 },
        { "MXOBSERV", FieldType::memo, 10, 0 },
    };
    ASSERT_EQ(t->fieldCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t->field(i).name, fields[i].name);
        EXPECT_EQ(t->field(i).type, fields[i].type);
        EXPECT_EQ(t->field(i).width, fields[i].width);
        EXPECT_EQ(t->field(i).decimals, fields[i].decimals);
    }
    EXPECT_EQ(t->fieldIndex("mxNombre"), 1);
    EXPECT_EQ(t->fieldIndex("NOPE"), -1);
    EXPECT_EQ(t->memoPath().filename(), "mixed.fpt");
}

TEST(Fixtures, MixedTableEveryFieldAndMemoMatchesTheBytes)
{
    const std::string dbfBytes = readBytes(fixture("mixed.dbf"));
    const std::string fptBytes = readBytes(fixture("mixed.fpt"));
    ASSERT_GT(dbfBytes.size(), 322u);
    const size_t headerLength = u16le(dbfBytes, 8);
    const size_t recordLength = u16le(dbfBytes, 10);
    const std::uint32_t blockSize = static_cast<std::uint32_t>(static_cast<unsigned char>(fptBytes[6])) << 8
        | static_cast<unsigned char>(fptBytes[7]);
    ASSERT_EQ(blockSize, 64u);

    auto t = openFixture("mixed.dbf", false);
    ASSERT_TRUE(t);
    std::uint32_t memos = 0;
    std::uint32_t memosWithCrLf = 0;
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        ASSERT_OK(t->goTo(r));
        const std::string rec = dbfBytes.substr(headerLength + (r - 1) * recordLength, recordLength);
        ASSERT_EQ(t->record(), rec) << "record " << r;
        EXPECT_EQ(t->deleted(), rec[0] == '*');
        size_t offset = 1;
        for (int i = 0; i < t->fieldCount(); ++i) {
            const Field& f = t->field(i);
            const std::string bytes = rec.substr(offset, static_cast<size_t>(f.width));
            offset += static_cast<size_t>(f.width);
            switch (f.type) {
            case FieldType::character:
                EXPECT_EQ(t->rawField(i), bytes);
                break;
            case FieldType::numeric:
                EXPECT_DOUBLE_EQ(t->number(i), std::strtod(bytes.c_str(), nullptr)) << r << " " << f.name;
                break;
            case FieldType::date:
                EXPECT_EQ(dtos(t->date(i)), bytes) << r;
                break;
            case FieldType::logical:
                EXPECT_EQ(t->logical(i), bytes == "T") << r;
                break;
            case FieldType::memo: {
                auto text = t->memo(i);
                ASSERT_TRUE(text.ok()) << text.status().toString();
                const long block = std::strtol(bytes.c_str(), nullptr, 10);
                std::string expected;
                if (block > 0) {
                    const size_t at = static_cast<size_t>(block) * blockSize;
                    expected = fptBytes.substr(at + 8, u32be(fptBytes, at + 4));
                    ++memos;
                    if (expected.find("\r\n") != std::string::npos)
                        ++memosWithCrLf;
                }
                EXPECT_EQ(*text, expected) << "memo of record " << r;
                break;
            }
            default:
                FAIL() << "unexpected type";
            }
        }
    }
    EXPECT_GT(memos, 100u);
    EXPECT_GT(memosWithCrLf, 10u);
}

TEST(Fixtures, MixedTableSpotChecks)
{
    auto t = openFixture("mixed.dbf", false);
    ASSERT_TRUE(t);
    const int name = t->fieldIndex("MXNOMBRE");
    const int price = t->fieldIndex("MXPRECIO");
    const int date = t->fieldIndex("MXFECHA");
    const int memo = t->fieldIndex("MXOBSERV");

    ASSERT_OK(t->goTo(1)); // ñ and Ñ
    EXPECT_EQ(trimRight(t->text(name)), "Bego\361a \xD1O\xD1O");
    EXPECT_EQ(t->text("MXCODIGO"), "0000003397");
    EXPECT_DOUBLE_EQ(t->number(price), 6731.23);
    EXPECT_EQ(t->date(date), makeDate(2017, 12, 21));
    EXPECT_FALSE(t->logical("MXPRESTA"));

    ASSERT_OK(t->goTo(57)); // Á and á, a negative price
    EXPECT_EQ(trimRight(t->text(name)), "\xC1ngel Zurbar\xE1n");
    EXPECT_DOUBLE_EQ(t->number(price), -4269.69);

    ASSERT_OK(t->goTo(229)); // Ç
    EXPECT_EQ(trimRight(t->text(name)), "\307elia de la Fuente");
    EXPECT_DOUBLE_EQ(t->number(price), -1716.11);

    ASSERT_OK(t->goTo(5)); // an empty date, an empty code
    EXPECT_TRUE(t->date(date).empty());
    EXPECT_TRUE(t->empty(date));
    EXPECT_TRUE(t->empty(t->fieldIndex("MXCODIGO")));

    ASSERT_OK(t->goTo(31)); // leading blanks are kept
    EXPECT_EQ(t->text(name).substr(0, 14), "  Blanco Aznar");

    ASSERT_OK(t->goTo(10)); // a memo with CR LF inside
    auto text = t->memo(memo);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->substr(0, 7), "m\xFAsica ");
    EXPECT_EQ(text->substr(text->size() - 5), "\r\nfin");

    ASSERT_OK(t->goTo(68)); // a deleted record, reached by goTo
    EXPECT_TRUE(t->deleted());
    EXPECT_EQ(trimRight(t->text(name)), "\xCFsabel \xD3lafsson");
}

TEST(Fixtures, DeletedRecordsAreHiddenFromTheWalk)
{
    auto t = openFixture("mixed.dbf");
    ASSERT_TRUE(t);
    std::set<std::uint32_t> visible;
    std::uint32_t previous = 0;
    for (expectOk(t->goTop()); !t->eof(); expectOk(t->skip(1))) {
        EXPECT_FALSE(t->deleted());
        EXPECT_GT(t->recno(), previous); // record order
        previous = t->recno();
        visible.insert(t->recno());
    }
    // The other engine's tags hold exactly the records that are not deleted.
    EXPECT_EQ(visible, tagRecords("mixed.orders.txt", "NOMBRE"));
    EXPECT_EQ(visible.size(), 2810u);
    EXPECT_EQ(visible.count(68), 0u);

    // Walking back gives the same records.
    std::set<std::uint32_t> back;
    for (expectOk(t->goBottom()); !t->bof(); expectOk(t->skip(-1)))
        back.insert(t->recno());
    EXPECT_EQ(back, visible);
}

TEST(Fixtures, CollateTableHoldsEveryByte)
{
    auto t = openFixture("collate.dbf");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->header().version, kVersionPlain);
    ASSERT_EQ(t->lastRec(), 255u);
    for (std::uint32_t r = 1; r <= 255; ++r) {
        ASSERT_OK(t->goTo(r));
        ASSERT_EQ(t->text("B").size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(t->text("B")[0]), r);
        EXPECT_EQ(t->number("N"), r);
    }
}

TEST(Fixtures, ChangesToACopyKeepEverythingElseAsTheOtherEngineWroteIt)
{
    testsupport::TempDir dir;
    testsupport::copyFixture("xbase/mixed.dbf", dir.path());
    testsupport::copyFixture("xbase/mixed.fpt", dir.path());
    const std::string dbfBefore = readBytes(dir / "mixed.dbf");
    const std::string fptBefore = readBytes(dir / "mixed.fpt");
    std::vector<std::string> memosBefore;
    {
        auto t = Table::open(dir / "mixed.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        (*t)->setDeletedHidden(false);
        for (expectOk((*t)->goTop()); !(*t)->eof(); expectOk((*t)->skip(1)))
            memosBefore.push_back((*t)->memo("MXOBSERV").value());
        ASSERT_OK((*t)->goTo(10));
        ASSERT_OK((*t)->putMemo("MXOBSERV", "m\xE1s corto")); // new blocks: the committed text stays until the commit
        ASSERT_OK((*t)->putText("MXNOMBRE", "Nu\xF1o"));
        ASSERT_OK((*t)->appendBlank());
        ASSERT_OK((*t)->putText("MXNOMBRE", "Nuevo"));
        ASSERT_OK((*t)->putMemo("MXOBSERV", std::string(300, 'n'))); // new blocks at the end
        ASSERT_OK((*t)->close());
    }
    memosBefore[9] = "m\xE1s corto";
    memosBefore.push_back(std::string(300, 'n'));

    const std::string dbfAfter = readBytes(dir / "mixed.dbf");
    // The header as the other engine wrote it (its flags byte included), but
    // the date and the count; every record but the changed one as it was.
    EXPECT_EQ(dbfAfter[28], 0x01);
    EXPECT_EQ(dbfAfter.substr(8, 322 - 8), dbfBefore.substr(8, 322 - 8));
    EXPECT_EQ(u32le(dbfAfter, 4), 3001u);
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        if (r == 10)
            continue;
        ASSERT_EQ(dbfAfter.substr(322 + (r - 1) * 88, 88), dbfBefore.substr(322 + (r - 1) * 88, 88)) << r;
    }
    const std::string fptAfter = readBytes(dir / "mixed.fpt");
    EXPECT_EQ(fptAfter.substr(4, 1024 - 4), fptBefore.substr(4, 1024 - 4)); // the extension area stays
    // 8 + 9 bytes: one 64-byte block; 8 + 300 bytes: five.
    EXPECT_EQ(fptAfter.size(), fptBefore.size() + 384);

    auto t = Table::open(dir / "mixed.dbf");
    ASSERT_TRUE(t.ok());
    (*t)->setDeletedHidden(false);
    std::vector<std::string> memosAfter;
    for (expectOk((*t)->goTop()); !(*t)->eof(); expectOk((*t)->skip(1)))
        memosAfter.push_back((*t)->memo("MXOBSERV").value());
    EXPECT_EQ(memosAfter, memosBefore);
}
