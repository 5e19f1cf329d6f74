// Creating a table over an old one, and appending from another table by
// field name: the structure rebuild carries every table over this way.
#include "dbf_test_helpers.h"

#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<Table> open(const fs::path& p, Access access = Access::readWrite)
{
    OpenOptions o;
    o.access = access;
    auto t = Table::open(p, o);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    return t.ok() ? std::move(*t) : nullptr;
}

} // namespace

TEST(CreateTable, ReplacesAnOldTableAndItsMemoFile)
{
    testsupport::TempDir dir;
    const fs::path na = dir / "na.dbf";
    ASSERT_OK(createTable(na, { { "A", FieldType::character, 5, 0 }, { "M", FieldType::memo, 0, 0 } }));
    {
        auto t = open(na);
        ASSERT_OK(t->appendBlank());
        ASSERT_OK(t->putMemo("M", "viejo"));
    }
    // A stale table of that name is replaced, not appended to.
    ASSERT_OK(createTable(na, { { "B", FieldType::numeric, 3, 0 }, { "M", FieldType::memo, 0, 0 } }));
    auto t = open(na);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lastRec(), 0u);
    EXPECT_EQ(t->field(0).name, "B");
    EXPECT_EQ(fs::file_size(dir / "na.fpt"), 512u);
    ASSERT_OK(t->close());

    // A table without memo fields leaves no memo file behind.
    ASSERT_OK(createTable(na, { { "B", FieldType::numeric, 3, 0 } }));
    EXPECT_FALSE(fs::exists(dir / "na.fpt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    ASSERT_OK(createTable(dir / "NB.DBF", { { "M", FieldType::memo, 0, 0 } }));
    EXPECT_TRUE(fs::exists(dir / "NB.FPT"));
}

TEST(CreateTable, RefusesToReplaceAnOpenTable)
{
    testsupport::TempDir dir;
    const fs::path p = dir / "abierta.dbf";
    ASSERT_OK(createTable(p, { { "A", FieldType::character, 5, 0 } }));
    auto t = open(p);
    ASSERT_OK(t->appendBlank());
    ASSERT_OK(t->commit());
    const std::string before = readBytes(p);
    const Status s = createTable(p, { { "Z", FieldType::character, 1, 0 } });
    EXPECT_EQ(s.code(), Status::Code::locked) << s.toString();
    EXPECT_EQ(readBytes(p), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

namespace {

class AppendFromTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An old books table: no LIIMAGEN, a field the new one dropped, a
        // wider title, a price with other decimals, memos.
        ASSERT_OK(createTable(dir / "libros.dbf",
            {
                { "LITITULO", FieldType::character, 30, 0 },
                { "LIVIEJO", FieldType::character, 5, 0 },
                { "LIPRECIO", FieldType::numeric, 8, 3 },
                { "LIANOEDIC", FieldType::numeric, 4, 0 },
                { "LIFCHADQ", FieldType::date, 0, 0 },
                { "LIOBSERV", FieldType::memo, 0, 0 },
                { "LINOTA", FieldType::memo, 0, 0 },
            }));
        auto old = open(dir / "libros.dbf");
        ASSERT_TRUE(old);
        struct Row {
            const char* title;
            double price;
            int year;
            const char* memo;
            bool deleted;
        };
        const Row rows[] = {
            { "Cien a\xF1os de soledad, edici\xF3n", 12.5, 1967, "primera\r\nsegunda", false },
            { "Borrado", 1, 2000, "no debe pasar", true },
            { "Rayuela", -3.125, 1963, "", false },
        };
        for (const Row& r : rows) {
            ASSERT_OK(old->appendBlank());
            ASSERT_OK(old->putText("LITITULO", r.title));
            ASSERT_OK(old->putText("LIVIEJO", "x"));
            ASSERT_OK(old->putNumber("LIPRECIO", r.price));
            ASSERT_OK(old->putNumber("LIANOEDIC", r.year));
            ASSERT_OK(old->putDate("LIFCHADQ", makeDate(r.year, 1, 2)));
            ASSERT_OK(old->putMemo("LIOBSERV", r.memo));
            ASSERT_OK(old->putMemo("LINOTA", std::string("nota de ") + r.title));
            if (r.deleted)
                ASSERT_OK(old->deleteRecord());
        }
        ASSERT_OK(old->close());
        ASSERT_OK(createTable(dir / "na.dbf",
            {
                { "LITITULO", FieldType::character, 20, 0 },
                { "liprecio", FieldType::numeric, 9, 2 },
                { "LIANOEDIC", FieldType::numeric, 4, 0 },
                { "LIFCHADQ", FieldType::date, 0, 0 },
                { "LIOBSERV", FieldType::memo, 0, 0 },
                { "LINOTA", FieldType::character, 12, 0 },
                { "LIIMAGEN", FieldType::character, 20, 0 },
            }));
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(AppendFromTest, CopiesSameNamedFieldsOfLiveRecords)
{
    auto na = open(dir / "na.dbf");
    ASSERT_TRUE(na);
    auto n = appendFrom(*na, dir / "libros.dbf");
    ASSERT_TRUE(n.ok()) << n.status().toString();
    EXPECT_EQ(*n, 2u);
    ASSERT_OK(na->commit());
    ASSERT_OK(na->close());

    auto t = open(dir / "na.dbf");
    ASSERT_EQ(t->lastRec(), 2u);
    ASSERT_OK(t->goTo(1));
    EXPECT_EQ(t->text("LITITULO"), "Cien a\xF1os de soledad"); // cut to 20
    EXPECT_EQ(t->rawField(1), "    12.50");
    EXPECT_EQ(t->number("LIANOEDIC"), 1967);
    EXPECT_EQ(t->date("LIFCHADQ"), makeDate(1967, 1, 2));
    EXPECT_EQ(t->memo("LIOBSERV").value(), "primera\r\nsegunda");
    EXPECT_EQ(t->text("LINOTA"), std::string(12, ' ')); // a memo longer than the text field stays behind
    EXPECT_EQ(t->text("LIIMAGEN"), std::string(20, ' ')); // not in the old table
    ASSERT_OK(t->goTo(2));
    EXPECT_EQ(t->text("LITITULO"), "Rayuela             ");
    EXPECT_EQ(t->rawField(1), std::string(9, ' ')); // -3.125 does not fit two decimals: left empty
    EXPECT_EQ(t->memo("LIOBSERV").value(), "");
}

TEST_F(AppendFromTest, OpenSourceKeepsItsPosition)
{
    auto na = open(dir / "na.dbf");
    auto old = open(dir / "libros.dbf");
    ASSERT_OK(old->goTo(3));
    auto n = appendFrom(*na, *old);
    ASSERT_TRUE(n.ok()) << n.status().toString();
    EXPECT_EQ(*n, 2u);
    EXPECT_EQ(old->recno(), 3u);
    EXPECT_EQ(appendFrom(*na, *na).status().code(), Status::Code::invalidArgument);
}

TEST_F(AppendFromTest, ErrorsAreReported)
{
    auto na = open(dir / "na.dbf");
    // A missing memo file.
    fs::rename(dir / "libros.fpt", dir / "aparte.fpt");
    auto n = appendFrom(*na, dir / "libros.dbf");
    EXPECT_EQ(n.status().code(), Status::Code::notFound);
    EXPECT_NE(n.status().message().find("libros.fpt"), std::string::npos) << n.status().toString();
    fs::rename(dir / "aparte.fpt", dir / "libros.fpt");

    // A source held exclusively by another open.
    {
        auto holder = open(dir / "libros.dbf");
        EXPECT_EQ(appendFrom(*na, dir / "libros.dbf").status().code(), Status::Code::locked);
    }

    // A number that does not fit its new field is left empty, never cut or
    // written as asterisks; the copy goes on.
    ASSERT_OK(createTable(dir / "estrecho.dbf", { { "LIANOEDIC", FieldType::numeric, 2, 0 } }));
    auto narrow = open(dir / "estrecho.dbf");
    n = appendFrom(*narrow, dir / "libros.dbf");
    ASSERT_TRUE(n.ok()) << n.status().toString();
    EXPECT_EQ(*n, 2u);
    ASSERT_OK(narrow->goTo(1));
    EXPECT_EQ(narrow->text("LIANOEDIC"), "  ");
}

TEST(AppendFromDbt, MemosComeAcrossFromDbaseFiles)
{
    testsupport::TempDir dir;
    std::string dbt(512, '\0');
    putU32le(dbt, 0, 2);
    dbt += "texto de dBase\r\nsegunda l\xEDnea\x1A\x1A";
    dbt.resize(1024, '\0');
    writeBytes(dir / "viejo.dbt", dbt);
    writeBytes(dir / "viejo.dbf",
        buildDbf(0x83, { { "NOMBRE", 'C', 6 }, { "NOTAS", 'M', 10 } },
            { " Ana            1", "*Eva            1", " Luz            " }));
    ASSERT_OK(createTable(
        dir / "nuevo.dbf", { { "NOMBRE", FieldType::character, 10, 0 }, { "NOTAS", FieldType::memo, 0, 0 } }));
    auto t = open(dir / "nuevo.dbf");
    auto n = appendFrom(*t, dir / "viejo.dbf");
    ASSERT_TRUE(n.ok()) << n.status().toString();
    EXPECT_EQ(*n, 2u);
    ASSERT_OK(t->goTop());
    EXPECT_EQ(t->text("NOMBRE"), "Ana       ");
    EXPECT_EQ(t->memo("NOTAS").value(), "texto de dBase\r\nsegunda l\xEDnea");
    ASSERT_OK(t->skip(1));
    EXPECT_EQ(t->text("NOMBRE"), "Luz       ");
    EXPECT_EQ(t->memo("NOTAS").value(), "");
}
