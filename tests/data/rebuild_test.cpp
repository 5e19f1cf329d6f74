// The structure rebuild: every table made with its structure, old records
// carried over by field name (converted only without loss, by the same rule
// as the engine's append), deleted records
// left behind, the exchange work table emptied, and nothing of an old table
// lost when something goes wrong: a failing table keeps its files, a missing
// memo file costs only the memos, and leftovers of an interrupted run are
// tidied away without touching the tables.
#include "data_support.h"

#include "data/structure.h"
#include "platform/dbf/dbffile.h"
#include "power_cut.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace datatest;
namespace fs = std::filesystem;

namespace {

std::vector<dbf::FieldSpec> booksWithout(std::set<std::string> dropped)
{
    std::vector<dbf::FieldSpec> specs;
    for (const dbf::FieldSpec& f : data::fieldSpecs(*data::tableByName("libros")))
        if (!dropped.count(f.name))
            specs.push_back(f);
    return specs;
}

data::RebuildOutcome rebuild(const fs::path& folder)
{
    dbf::WorkAreas areas;
    return data::rebuildAll(folder, areas);
}

} // namespace

TEST(Rebuild, NewFolderGetsEveryTableWithItsStructureAndNoIndex)
{
    testsupport::TempDir dir;
    const data::RebuildOutcome outcome = rebuild(dir.path());
    ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();
    EXPECT_TRUE(outcome.lostMemos.empty());

    std::set<std::string> expected;
    for (const data::TableDef& t : data::tables()) {
        expected.insert(t.dbfName());
        if (t.hasMemo())
            expected.insert(t.fptName());
    }
    EXPECT_EQ(expected.size(), 24u); // eighteen tables, six memo files
    EXPECT_EQ(filesIn(dir.path()), expected);

    for (const data::TableDef& t : data::tables()) {
        auto opened = dbf::Table::open(dir / t.dbfName());
        ASSERT_TRUE(opened.ok()) << t.file;
        const dbf::Table& table = **opened;
        EXPECT_EQ(table.lastRec(), 0u) << t.file;
        EXPECT_EQ(table.header().version, t.hasMemo() ? dbf::kVersionFoxMemo : dbf::kVersionPlain) << t.file;
        ASSERT_EQ(table.fieldCount(), static_cast<int>(t.fields.size())) << t.file;
        for (int i = 0; i < table.fieldCount(); ++i) {
            const data::FieldDef& want = t.fields[static_cast<size_t>(i)];
            EXPECT_EQ(table.field(i).name, want.name);
            EXPECT_EQ(static_cast<char>(table.field(i).type), static_cast<char>(want.type)) << want.name;
            EXPECT_EQ(table.field(i).width, want.width) << want.name;
            EXPECT_EQ(table.field(i).decimals, want.decimals) << want.name;
        }
    }
}

TEST(Rebuild, OldBooksTableLackingTwoFieldsKeepsEveryOtherValue)
{
    testsupport::TempDir dir;
    const Record first = {
        { "LITITULO", "El camino de Ñandú" },
        { "LITITORIG", "The road" },
        { "LICODIGO", "0000000007" },
        { "LIPROPIET", "Íñigo Pérez" },
        { "LIAUTOR", "Ana Muñoz" },
        { "LIEDITOR", "Ediciones Árbol" },
        { "LIANOEDIC", "1987" },
        { "LINUMEDIC", "3" },
        { "LIISBN", "84-123-4567-8" },
        { "LIPRECIO", "1234.56" },
        { "LIFCHADQ", "19990102" },
        { "LIPROVEED", "Librería Sol" },
        { "LIMATERIA", "Novela" },
        { "LIIDIOMA", "Español" },
        { "LIPRESTAD", "Luis" },
        { "LIFECHAPR", "20240229" },
        { "LIUBICACI", "Salón" },
        { "LICIUDAD", "Cádiz" },
        { "LIPAGINAS", "412" },
        { "LIENCUAD", "Rústica" },
        { "LIVALORACI", "9" },
        { "LIFCHLEC", "20000101" },
        { "LIOBSERV", "Notas\r\nen dos líneas" },
        { "LINUMTOMOS", "12" },
        { "LIESTETOMO", "4" },
    };
    const Record deleted = { { "LITITULO", "Borrado" }, { "LIOBSERV", "memo del borrado" } };
    const Record last = { { "LITITULO", "Último" }, { "LIPRECIO", "-5.25" } };
    writeTable(dir / "libros.dbf", booksWithout({ "LIIMAGEN", "LICOLECC" }), { first, deleted, last }, { 1 });

    const data::RebuildOutcome outcome = rebuild(dir.path());
    ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();

    const std::vector<Row> rows = readTable(dir / "libros.dbf", true);
    ASSERT_EQ(rows.size(), 2u); // the deleted record is gone for good
    for (const Cell& c : first) {
        if (c.field == "LIPRECIO")
            EXPECT_EQ(rows[0].at(c.field), "1234.56");
        else
            EXPECT_EQ(rows[0].at(c.field), c.value) << c.field;
    }
    EXPECT_EQ(rows[0].at("LIIMAGEN"), "");
    EXPECT_EQ(rows[0].at("LICOLECC"), "");
    EXPECT_EQ(rows[0].at("*"), "");
    EXPECT_EQ(rows[1].at("LITITULO"), "Último");
    EXPECT_EQ(rows[1].at("LIPRECIO"), "-5.25");
    EXPECT_EQ(rows[1].at("LIOBSERV"), "");
    EXPECT_EQ(filesIn(dir.path()).count("libros.cdx"), 0u);
}

TEST(Rebuild, FieldsWhoseTypeChangedAreConvertedOnlyWithoutLoss)
{
    // An old books table whose fields had other types: what each value
    // becomes in the current structure.
    struct Case {
        const char* field;
        dbf::FieldSpec oldSpec;
        const char* oldValue;
        const char* expected;
    };
    const Case cases[] = {
        { "LIANOEDIC", field("LIANOEDIC", 'C', 6), "1999", "1999" },
        { "LIANOEDIC", field("LIANOEDIC", 'C', 6), "  87  ", "87" },
        { "LIANOEDIC", field("LIANOEDIC", 'C', 6), "19x9", "" },
        { "LIANOEDIC", field("LIANOEDIC", 'C', 6), "123456", "" }, // wider than N4
        { "LIPRECIO", field("LIPRECIO", 'C', 14), "12.50", "12.50" },
        { "LIPRECIO", field("LIPRECIO", 'C', 14), "-3", "-3.00" },
        { "LIPRECIO", field("LIPRECIO", 'C', 14), "1.235", "" }, // three decimals do not fit two
        { "LIPRECIO", field("LIPRECIO", 'C', 14), "doce", "" },
        { "LIFCHADQ", field("LIFCHADQ", 'C', 10), "05-03-2001", "20010305" },
        { "LIFCHADQ", field("LIFCHADQ", 'C', 10), "5/3/2001", "20010305" },
        { "LIFCHADQ", field("LIFCHADQ", 'C', 10), "20011231", "20011231" },
        { "LIFCHADQ", field("LIFCHADQ", 'C', 10), "31-02-2001", "" },
        { "LIFCHADQ", field("LIFCHADQ", 'C', 10), "ayer", "" },
        { "LITITULO", field("LITITULO", 'N', 10, 2), "42.5", "42.50" },
        { "LIISBN", field("LIISBN", 'D'), "20200101", "01-01-2020" },
        { "LIOBSERV", field("LIOBSERV", 'C', 30), "nota breve", "nota breve" },
        { "LIFCHLEC", field("LIFCHLEC", 'N', 8), "20000101", "" }, // a number is not a date
        { "LIVALORACI", field("LIVALORACI", 'N', 4, 1), "7.0", "7" },
        { "LIVALORACI", field("LIVALORACI", 'N', 4, 1), "7.5", "" }, // N2 has no decimals
        { "LIPAGINAS", field("LIPAGINAS", 'N', 10), "12345", "" }, // wider than N4
        { "LIENCUAD", field("LIENCUAD", 'L'), "T", "T" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.oldValue + "'");
        testsupport::TempDir dir;
        std::vector<dbf::FieldSpec> specs = booksWithout({ c.field });
        specs.push_back(c.oldSpec);
        writeTable(dir / "libros.dbf", specs, { { { "LICODIGO", "1" }, { c.field, c.oldValue } } });
        // The engine's append carries by the same rule as the rebuild.
        testsupport::TempDir other;
        fs::copy_file(dir / "libros.dbf", other / "viejo.dbf");
        if (fs::exists(dir / "libros.fpt"))
            fs::copy_file(dir / "libros.fpt", other / "viejo.fpt");
        ASSERT_TRUE(dbf::createTable(other / "nuevo.dbf", data::fieldSpecs(*data::tableByName("libros"))).ok());
        {
            auto target = dbf::Table::open(other / "nuevo.dbf");
            ASSERT_TRUE(target.ok()) << target.status().toString();
            auto appended = dbf::appendFrom(**target, other / "viejo.dbf");
            ASSERT_TRUE(appended.ok()) << appended.status().toString();
            ASSERT_TRUE((*target)->commit().ok());
            ASSERT_TRUE((*target)->close().ok());
        }
        ASSERT_TRUE(rebuild(dir.path()).ok());
        for (const fs::path& carried : { dir / "libros.dbf", other / "nuevo.dbf" }) {
            SCOPED_TRACE(carried.filename().string());
            const std::vector<Row> rows = readTable(carried);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].at("LICODIGO"), "1");
            EXPECT_EQ(rows[0].at(c.field), c.expected);
        }
    }
}

TEST(Rebuild, TextIsCutToTheNewWidthOnly)
{
    testsupport::TempDir dir;
    const std::string name = "Compania Discografica del Norte y del Sur"; // 41 bytes
    ASSERT_EQ(name.size(), 41u);
    writeTable(
        dir / "musica.dbf", { field("MUCODIGO", 'C', 10), field("MUEDITOR", 'C', 40) }, { { { "MUEDITOR", name } } });
    writeTable(dir / "editores.dbf", { field("EDTIPO", 'C', 1), field("EDNOMBRE", 'C', 40) },
        { { { "EDTIPO", "D" }, { "EDNOMBRE", name } } });
    ASSERT_TRUE(rebuild(dir.path()).ok());
    // The old fields were 40 wide: the label keeps its 40 characters, the
    // publisher's name is cut to the 30 of its field.
    EXPECT_EQ(readTable(dir / "musica.dbf").at(0).at("MUEDITOR"), name.substr(0, 40));
    EXPECT_EQ(readTable(dir / "editores.dbf").at(0).at("EDNOMBRE"), name.substr(0, 30));
}

TEST(Rebuild, StaleBuildFilesAreOverwrittenAndTheExchangeTableEmptied)
{
    testsupport::TempDir dir;
    // A stale "na" table, with a memo file, from a run that never finished.
    writeTable(dir / "na.dbf", data::fieldSpecs(*data::tableByName("libros")),
        { { { "LITITULO", "Intruso" }, { "LIOBSERV", "memo intruso" } } });
    std::ofstream(dir / "na.cdx") << "stale";
    writeTable(dir / "intermed.dbf", { field("LINEA", 'C', 81) }, { { { "LINEA", "una línea" } } });
    writeTable(dir / "videos.dbf", { field("VITITULO", 'C', 60) }, { { { "VITITULO", "Propio" } } });

    ASSERT_TRUE(rebuild(dir.path()).ok());
    const std::set<std::string> files = filesIn(dir.path());
    for (const char* leftover : { "na.dbf", "na.fpt", "na.cdx", "na.swap" })
        EXPECT_EQ(files.count(leftover), 0u) << leftover;
    EXPECT_TRUE(readTable(dir / "libros.dbf").empty());
    EXPECT_TRUE(readTable(dir / "intermed.dbf").empty());
    const std::vector<Row> videos = readTable(dir / "videos.dbf");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0].at("VITITULO"), "Propio");
}

TEST(Rebuild, TablesNamedInCapitalsAreTakenOverInLowerCase)
{
    testsupport::TempDir dir;
    writeTable(dir / "LIBROS.DBF", booksWithout({}), { { { "LITITULO", "Mayúsculas" }, { "LIOBSERV", "nota" } } });
    std::ofstream(dir / "LIBROS.CDX") << "old";
    ASSERT_TRUE(fs::exists(dir / "LIBROS.FPT"));

    ASSERT_TRUE(rebuild(dir.path()).ok());
    const std::set<std::string> files = filesIn(dir.path());
    for (const char* gone : { "LIBROS.DBF", "LIBROS.FPT", "LIBROS.CDX" })
        EXPECT_EQ(files.count(gone), 0u) << gone;
    const std::vector<Row> rows = readTable(dir / "libros.dbf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("LITITULO"), "Mayúsculas");
    EXPECT_EQ(rows[0].at("LIOBSERV"), "nota");
}

TEST(Rebuild, MissingMemoFileCostsOnlyTheMemos)
{
    testsupport::TempDir dir;
    writeTable(dir / "libros.dbf", booksWithout({}),
        { { { "LITITULO", "Con nota" }, { "LIOBSERV", "se perderá" }, { "LIPAGINAS", "100" } },
            { { "LITITULO", "Sin nota" } } });
    // A table with memo fields that never held a memo has lost nothing.
    writeTable(
        dir / "videos.dbf", { field("VITITULO", 'C', 60), field("VICOMENTA", 'M') }, { { { "VITITULO", "Vídeo" } } });
    fs::remove(dir / "libros.fpt");
    fs::remove(dir / "videos.fpt");

    const data::RebuildOutcome outcome = rebuild(dir.path());
    ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();
    ASSERT_EQ(outcome.lostMemos.size(), 1u);
    EXPECT_EQ(outcome.lostMemos[0]->file, "libros");

    const std::vector<Row> rows = readTable(dir / "libros.dbf");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("LITITULO"), "Con nota");
    EXPECT_EQ(rows[0].at("LIPAGINAS"), "100");
    EXPECT_EQ(rows[0].at("LIOBSERV"), "");
    EXPECT_TRUE(fs::exists(dir / "libros.fpt"));
    EXPECT_EQ(readTable(dir / "videos.dbf").at(0).at("VITITULO"), "Vídeo");
}

TEST(Rebuild, ATableThatCannotBeReadKeepsItsFilesAndTheOthersAreStillRebuilt)
{
    testsupport::TempDir dir;
    writeTable(dir / "libros.dbf", booksWithout({}),
        { { { "LITITULO", "Uno" }, { "LIOBSERV", "memo" } }, { { "LITITULO", "Dos" } } });
    // Cut the last record short and count one more: the header counts three
    // records, the file holds one and a half (one short would be an
    // interrupted commit, which opens sound).
    const auto size = fs::file_size(dir / "libros.dbf");
    fs::resize_file(dir / "libros.dbf", size - 200);
    {
        std::fstream f(dir / "libros.dbf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.put(3);
    }
    // A table of an old structure that comes after the books in the run.
    writeTable(dir / "materias.dbf", { field("MAMATERIA", 'C', 20) }, { { { "MAMATERIA", "Historia" } } });
    std::ofstream(dir / "libros.cdx") << "its index";
    const std::string booksBefore = fileBytes(dir / "libros.dbf");
    const std::string memoBefore = fileBytes(dir / "libros.fpt");
    const std::string subjectsBefore = fileBytes(dir / "materias.dbf");

    const data::RebuildOutcome outcome = rebuild(dir.path());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].table->file, "libros");
    EXPECT_TRUE(outcome.failed(*outcome.failures[0].table));
    EXPECT_EQ(outcome.failures[0].error.code(), dbf::Status::Code::corruption);
    EXPECT_EQ(fileBytes(dir / "libros.dbf"), booksBefore);
    EXPECT_EQ(fileBytes(dir / "libros.fpt"), memoBefore);
    EXPECT_EQ(fileBytes(dir / "libros.cdx"), "its index");
    EXPECT_TRUE(fs::exists(dir / "internet.dbf")); // tables before it were rebuilt
    // ... and so were the tables after it: the run went on.
    EXPECT_NE(fileBytes(dir / "materias.dbf"), subjectsBefore);
    ASSERT_EQ(readTable(dir / "materias.dbf").size(), 1u);
    EXPECT_EQ(readTable(dir / "materias.dbf")[0].at("MAMATERIA"), "Historia");
    for (const char* leftover : { "na.dbf", "na.fpt", "na.swap" })
        EXPECT_FALSE(fs::exists(dir / leftover)) << leftover;
}

// The switch to a rebuilt table with each of its calls failing in turn (a
// libros.dbf that cannot be replaced fails its rename): the table either
// keeps every old file, its index included, with nothing of the new one
// left, or is wholly the new one. The index used to be gone and the memo
// file replaced before the table's rename failed, na.dbf and na.swap left.
TEST(Rebuild, ATableThatCannotBeSwitchedKeepsEveryOldFile)
{
    const data::TableDef& books = *data::tableByName("libros");
    const std::set<std::string> oldFiles = { "libros.cdx", "libros.dbf", "libros.fpt" };
    int keptOld = 0, switched = 0;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE("failing call " + std::to_string(failAt));
        ASSERT_LT(failAt, 300);
        testsupport::TempDir dir;
        writeTable(dir / "libros.dbf", booksWithout({ "LIIMAGEN" }),
            { { { "LITITULO", "Uno" }, { "LIOBSERV", "memo uno" } }, { { "LITITULO", "Dos" } } });
        std::ofstream(dir / "libros.cdx") << "its index";
        const std::string dbfBefore = fileBytes(dir / "libros.dbf");
        const std::string fptBefore = fileBytes(dir / "libros.fpt");

        dbf::WorkAreas areas;
        testsupport::PowerCut::failOne(dir.path(), failAt);
        const auto done = data::rebuildTable(dir.path(), books, areas);
        const bool cut = testsupport::PowerCut::cut();
        testsupport::PowerCut::stop();
        if (!done.ok()) {
            ++keptOld;
            EXPECT_EQ(filesIn(dir.path()), oldFiles) << done.status().toString();
            EXPECT_EQ(fileBytes(dir / "libros.dbf"), dbfBefore);
            EXPECT_EQ(fileBytes(dir / "libros.fpt"), fptBefore);
            EXPECT_EQ(fileBytes(dir / "libros.cdx"), "its index");
        } else {
            ++switched;
            EXPECT_EQ(filesIn(dir.path()), (std::set<std::string> { "libros.dbf", "libros.fpt" }));
            const std::vector<Row> rows = readTable(dir / "libros.dbf");
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].at("LIOBSERV"), "memo uno");
            EXPECT_EQ(rows[1].at("LITITULO"), "Dos");
        }
        if (!cut)
            break;
    }
    EXPECT_GT(keptOld, 10);
    EXPECT_GT(switched, 0);
}

TEST(Rebuild, ATableHeldByAnotherOpenKeepsItsFiles)
{
    testsupport::TempDir dir;
    writeTable(
        dir / "autores.dbf", data::fieldSpecs(*data::tableByName("autores")), { { { "AUNOMBRE", "Cervantes" } } });
    const std::string before = fileBytes(dir / "autores.dbf");
    auto holder = dbf::Table::open(dir / "autores.dbf");
    ASSERT_TRUE(holder.ok());

    const data::RebuildOutcome outcome = rebuild(dir.path());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].table->file, "autores");
    EXPECT_EQ(outcome.failures[0].error.code(), dbf::Status::Code::locked);
    (void)(*holder)->close();
    EXPECT_EQ(fileBytes(dir / "autores.dbf"), before);
    EXPECT_EQ(readTable(dir / "autores.dbf").at(0).at("AUNOMBRE"), "Cervantes");
}

TEST(Rebuild, LeftoversAreRemovedWithoutTouchingTheTables)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(rebuild(dir.path()).ok());
    writeTable(dir / "idiomas.dbf", data::fieldSpecs(*data::tableByName("idiomas")), { { { "IDIOMA", "Euskera" } } });
    const std::string languages = fileBytes(dir / "idiomas.dbf");
    writeTable(dir / "na.dbf", { field("X", 'C', 5), field("M", 'M') }, { { { "X", "a" } } });
    const std::string dead = ".libros.dbf.99999999-3-12345.tmp";
    const std::string live = ".libros.dbf." + std::to_string(::getppid()) + "-3-12345.tmp";
    std::ofstream(dir / dead) << "x";
    std::ofstream(dir / live) << "x";
    std::ofstream(dir / ".oculto.tmp") << "not ours";

    const auto [table, status] = data::recoverDataFolder(dir.path());
    EXPECT_EQ(table, nullptr);
    EXPECT_TRUE(status.ok());
    const std::set<std::string> files = filesIn(dir.path());
    for (const std::string& gone : { std::string("na.dbf"), std::string("na.fpt"), dead })
        EXPECT_EQ(files.count(gone), 0u) << gone;
    EXPECT_EQ(files.count(live), 1u); // another running process may be writing it
    EXPECT_EQ(files.count(".oculto.tmp"), 1u);
    EXPECT_EQ(fileBytes(dir / "idiomas.dbf"), languages);
}

TEST(Rebuild, AnInterruptedSwitchIsFinishedFromItsMarker)
{
    // The new books table was complete and named by the marker; the memo file
    // had taken its place, the table had not.
    testsupport::TempDir dir;
    writeTable(dir / "libros.dbf", booksWithout({ "LIIMAGEN" }),
        { { { "LITITULO", "Viejo" }, { "LIOBSERV", "memo viejo" } } });
    writeTable(dir / "na.dbf", booksWithout({}), { { { "LITITULO", "Nuevo" }, { "LIOBSERV", "memo nuevo" } } });
    fs::rename(dir / "na.fpt", dir / "libros.fpt");
    std::ofstream(dir / "na.swap") << "libros";

    const auto [table, status] = data::recoverDataFolder(dir.path());
    EXPECT_EQ(table, nullptr);
    ASSERT_TRUE(status.ok()) << status.toString();
    EXPECT_FALSE(fs::exists(dir / "na.swap"));
    EXPECT_FALSE(fs::exists(dir / "na.dbf"));
    const std::vector<Row> rows = readTable(dir / "libros.dbf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("LITITULO"), "Nuevo");
    EXPECT_EQ(rows[0].at("LIOBSERV"), "memo nuevo");
}

// A table that already has its structure and holds only live records is left
// as it is (its rebuild would copy it byte for byte), but still loses its
// index; one deleted record sends it through the copy, which leaves it behind.
TEST(Rebuild, ACurrentTableIsKeptAsItIsUnlessItHoldsADeletedRecord)
{
    struct Case {
        const char* name;
        std::set<size_t> deleted;
        std::vector<std::string> names; // every record the rebuilt table holds, deleted or not
    };
    const Case cases[] = {
        { "live records only", {}, { "Cervantes", "Galdós", "Pardo Bazán" } },
        { "one deleted record", { 1 }, { "Cervantes", "Pardo Bazán" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(rebuild(dir.path()).ok());
        writeTable(dir / "autores.dbf", data::fieldSpecs(*data::tableByName("autores")),
            { { { "AUNOMBRE", "Cervantes" } }, { { "AUNOMBRE", "Galdós" } }, { { "AUNOMBRE", "Pardo Bazán" } } },
            c.deleted);
        std::ofstream(dir / "autores.cdx") << "an old index";
        const std::string before = fileBytes(dir / "autores.dbf");

        const data::RebuildOutcome outcome = rebuild(dir.path());
        ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();
        EXPECT_FALSE(fs::exists(dir / "autores.cdx"));
        if (c.deleted.empty()) {
            EXPECT_EQ(fileBytes(dir / "autores.dbf"), before);
        }
        std::vector<std::string> names;
        for (const Row& r : readTable(dir / "autores.dbf", true))
            names.push_back(r.at("AUNOMBRE"));
        EXPECT_EQ(names, c.names);
    }
}

// A table with memo fields is kept as it is too (the table and its memo file:
// same files, untouched) when its memo file holds its texts exactly as the
// rebuild would write them; anything else, however harmless, goes through
// the copy, which compacts the memo file, or reports what it cannot read.
TEST(Rebuild, ACurrentMemoTableIsKeptOnlyWhenItsMemoFileIsAsTheRebuildWouldWriteIt)
{
    const std::string longText(150, 'x'); // three blocks
    struct Case {
        const char* name;
        std::set<size_t> deleted;
        std::function<void(const fs::path& folder)> change; // after the table is written
        bool kept;
        bool readable; // false: the rebuild fails and the files stay as they were
        std::vector<std::pair<std::string, std::string>> rows; // title and memo of every record afterwards
    };
    const Case cases[] = {
        { "texts in record order", {}, {}, true, true, { { "Uno", "primera" }, { "Dos", "" }, { "Tres", longText } } },
        { "a deleted record", { 0 }, {}, false, true, { { "Dos", "" }, { "Tres", longText } } },
        { "a text rewritten, its old block left unused", {},
            [&](const fs::path& folder) {
                auto t = dbf::Table::open(folder / "libros.dbf");
                ASSERT_TRUE(t.ok());
                ASSERT_TRUE((*t)->goTo(1).ok());
                ASSERT_TRUE((*t)->putMemo("LIOBSERV", "primera, más larga que antes en dos bloques de notas").ok());
                ASSERT_TRUE((*t)->close().ok());
            },
            false, true,
            { { "Uno", "primera, más larga que antes en dos bloques de notas" }, { "Dos", "" },
                { "Tres", longText } } },
        { "the last text cut short", {},
            [](const fs::path& folder) {
                fs::resize_file(folder / "libros.fpt", fs::file_size(folder / "libros.fpt") - 100);
            },
            false, false, {} },
        { "a dBase memo file beside it", {},
            [](const fs::path& folder) { std::ofstream(folder / "LIBROS.DBT") << "old"; }, false, true,
            { { "Uno", "primera" }, { "Dos", "" }, { "Tres", longText } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(rebuild(dir.path()).ok());
        writeTable(dir / "libros.dbf", data::fieldSpecs(*data::tableByName("libros")),
            { { { "LITITULO", "Uno" }, { "LIOBSERV", "primera" } }, { { "LITITULO", "Dos" } },
                { { "LITITULO", "Tres" }, { "LIOBSERV", longText } } },
            c.deleted);
        if (c.change)
            c.change(dir.path());
        std::ofstream(dir / "libros.cdx") << "an old index";
        struct stat tableBefore {
        }, memoBefore {};
        ASSERT_EQ(::stat((dir / "libros.dbf").c_str(), &tableBefore), 0);
        ASSERT_EQ(::stat((dir / "libros.fpt").c_str(), &memoBefore), 0);
        const std::string tableBytes = fileBytes(dir / "libros.dbf");
        const std::string memoBytes = fileBytes(dir / "libros.fpt");

        const data::RebuildOutcome outcome = rebuild(dir.path());
        const data::TableDef& books = *data::tableByName("libros");
        EXPECT_EQ(outcome.failed(books), !c.readable);
        if (!c.readable) {
            EXPECT_EQ(fileBytes(dir / "libros.dbf"), tableBytes);
            EXPECT_EQ(fileBytes(dir / "libros.fpt"), memoBytes);
            continue;
        }
        ASSERT_TRUE(outcome.ok()) << outcome.failures.front().error.toString();
        EXPECT_FALSE(fs::exists(dir / "libros.cdx"));
        struct stat tableAfter {
        }, memoAfter {};
        ASSERT_EQ(::stat((dir / "libros.dbf").c_str(), &tableAfter), 0);
        ASSERT_EQ(::stat((dir / "libros.fpt").c_str(), &memoAfter), 0);
        const auto untouched = [](const struct stat& a, const struct stat& b) {
            return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec
                && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
        };
        EXPECT_EQ(untouched(tableBefore, tableAfter), c.kept);
        EXPECT_EQ(untouched(memoBefore, memoAfter), c.kept);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Row& r : readTable(dir / "libros.dbf", true))
            rows.emplace_back(r.at("LITITULO"), r.at("LIOBSERV"));
        EXPECT_EQ(rows, c.rows);
        if (!c.kept) {
            // A second rebuild finds the table current.
            ASSERT_TRUE(rebuild(dir.path()).ok());
            struct stat again { };
            ASSERT_EQ(::stat((dir / "libros.fpt").c_str(), &again), 0);
            EXPECT_TRUE(untouched(memoAfter, again));
        }
    }
}
