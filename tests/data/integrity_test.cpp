// The integrity pass's own rules, with plans made here: a plan that does not
// fit the tables is refused before anything is written; counters are zeroed
// and recounted, kept within their field and written per pass; a name is
// appended with its list's kind and flags.
#include "data_support.h"

#include "data/integrity.h"

#include <gtest/gtest.h>

using namespace data::integrity;
namespace fs = std::filesystem;

namespace {

// Subjects of books, cited by the books' subject field.
Plan subjectsPlan()
{
    Plan plan;
    plan.lists.push_back({ "MA", "lmateria", "MAMATERIA", 30, "MATIPO", 'L', {}, "MANUMLIBR" });
    plan.passes.push_back({ "LI", { { "LIMATERIA", 0, true, "" } } });
    return plan;
}

void addRecords(const fs::path& folder, const char* table, const std::vector<datatest::Record>& records)
{
    dbf::WorkAreas areas;
    ASSERT_TRUE(areas.open(folder, table, "T").ok());
    dbf::Table& t = *areas.find("T");
    for (const datatest::Record& r : records) {
        ASSERT_TRUE(t.appendBlank().ok());
        for (const datatest::Cell& c : r) {
            const int i = t.fieldIndex(c.field);
            ASSERT_GE(i, 0) << c.field;
            if (t.field(i).type == dbf::FieldType::numeric)
                ASSERT_TRUE(t.putNumber(i, dbf::val(c.value)).ok());
            else
                ASSERT_TRUE(t.putText(i, c.value).ok());
        }
    }
    ASSERT_TRUE(areas.closeAll().ok());
}

} // namespace

TEST(IntegrityPlanCheck, APlanThatDoesNotFitTheTablesIsRefusedBeforeAnyWrite)
{
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
    ASSERT_NO_FATAL_FAILURE(addRecords(
        dir.path(), "materias", { { { "MAMATERIA", "Historia" }, { "MATIPO", "L" }, { "MANUMLIBR", "9" } } }));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "notas", { { { "NOTIPO", "1" }, { "NOTITULO", "Libro" } } }));
    const std::string before = datatest::fileBytes(dir / "materias.dbf") + datatest::fileBytes(dir / "notas.dbf");

    struct Case {
        const char* what;
        void (*spoil)(Plan&);
    };
    const Case cases[] = {
        { "unknown citing field", [](Plan& p) { p.passes[0].citations[0].field = "LINADA"; } },
        { "unknown name field", [](Plan& p) { p.lists[0].nameField = "MANADA"; } },
        { "unknown counter", [](Plan& p) { p.lists[0].counterField = "MACUENTA"; } },
        { "unknown tag", [](Plan& p) { p.lists[0].tag = "xmateria"; } },
        { "unknown table", [](Plan& p) { p.passes[0].alias = "ZZ"; } },
        { "no such list", [](Plan& p) { p.passes[0].citations[0].list = 3; } },
        { "a list of the table walked", [](Plan& p) { p.passes[0].alias = "MA"; } },
        { "unknown tag of the walked table", [](Plan& p) { p.passes[0].citations[0].onlyInTag = "nada"; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plan plan = subjectsPlan();
        c.spoil(plan);
        auto done = runOnFolder(dir.path(), plan);
        ASSERT_FALSE(done.ok());
        EXPECT_EQ(done.status().code(), dbf::Status::Code::invalidArgument) << done.status().toString();
        EXPECT_EQ(datatest::fileBytes(dir / "materias.dbf") + datatest::fileBytes(dir / "notas.dbf"), before);
    }
}

// The tick a program lets its messages through by comes once for every
// kRecordsPerTick records walked, whatever the passes.
TEST(IntegrityTicks, OnceEveryFewHundredRecordsWalked)
{
    for (const std::uint32_t books : { kRecordsPerTick - 1, kRecordsPerTick, 2 * kRecordsPerTick + 88 }) {
        SCOPED_TRACE(books);
        testsupport::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
        std::vector<datatest::Record> many(books, { { "LITITULO", "T" }, { "LIMATERIA", "Historia" } });
        ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "libros", many));
        std::uint64_t ticks = 0;
        Hooks hooks;
        hooks.tick = [&] { ++ticks; };
        auto done = runOnFolder(dir.path(), subjectsPlan(), hooks);
        ASSERT_TRUE(done.ok()) << done.status().toString();
        EXPECT_EQ(done->recordsVisited, books);
        EXPECT_EQ(ticks, books / kRecordsPerTick);
    }
}

TEST(IntegrityCounters, ZeroedRecountedAndKeptWithinTheirField)
{
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "materias",
        { { { "MAMATERIA", "Historia" }, { "MATIPO", "L" }, { "MANUMLIBR", "40" } },
            { { "MAMATERIA",
                  "Poes\xED"
                  "a" },
                { "MATIPO", "L" }, { "MANUMLIBR", "3" } },
            { { "MAMATERIA", "Historia" }, { "MATIPO", "V" }, { "MANUMLIBR", "5" } } }));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "libros",
        { { { "LITITULO", "A" }, { "LIMATERIA", "historia" } }, { { "LITITULO", "B" }, { "LIMATERIA", "HISTORIA  " } },
            { { "LITITULO", "C" }, { "LIMATERIA", "Novela" } }, { { "LITITULO", "D" } } }));
    std::vector<int> passes;
    Hooks hooks;
    hooks.passDone = [&](int done) { passes.push_back(done); };
    auto done = runOnFolder(dir.path(), subjectsPlan(), hooks);
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_EQ(passes, std::vector<int> { 1 });
    EXPECT_EQ(done->namesAdded, 1u);
    EXPECT_EQ(done->recordsVisited, 4u);

    const auto rows = datatest::readTable(dir / "materias.dbf");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("MANUMLIBR"), "2");
    EXPECT_EQ(rows[1].at("MANUMLIBR"), "0"); // cited by nobody
    EXPECT_EQ(rows[2].at("MANUMLIBR"), "0"); // another kind's list: not counted
    EXPECT_EQ(rows[3].at("MAMATERIA"), "Novela");
    EXPECT_EQ(rows[3].at("MATIPO"), "L");
    EXPECT_EQ(rows[3].at("MANUMLIBR"), "1");

    // A count beyond what its field holds is kept at the largest it holds:
    // here the discs' one-digit medium number stands in for a counter.
    std::vector<datatest::Record> many(12, { { "LITITULO", "Misma" } });
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "libros", many));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "musica", { { { "MUTITULO", "Misma" } } }));
    Plan narrow;
    narrow.lists.push_back({ "MU", "titulo", "MUTITULO", 60, "", 0, {}, "MUSOPORTE" });
    narrow.passes.push_back({ "LI", { { "LITITULO", 0, true, "" } } });
    done = runOnFolder(dir.path(), narrow);
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_EQ(datatest::readTable(dir / "musica.dbf").at(0).at("MUSOPORTE"), "9");
}

// The names a walk cites are looked up ahead of it, thousands of records at a
// time, in the list as it was when the walk began: a name the walk adds is
// still found, not added again, by every later record citing it, however far
// on, in any case.
TEST(IntegrityNames, ANameAddedByTheWalkIsFoundByEveryLaterRecord)
{
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "materias", { { { "MAMATERIA", "Historia" }, { "MATIPO", "L" } } }));
    const int books = 20000;
    std::vector<datatest::Record> records;
    for (int i = 0; i < books; ++i) {
        static const char* const subjects[] = { "Historia", "Novela", "", "ensayo" };
        std::string subject = subjects[i % 4];
        if (i % 4 == 3 && i >= books / 2)
            subject = "ENSAYO";
        if (i == books - 2)
            subject = "Poes\xED"
                      "a"; // cited once, at the very end
        records.push_back({ { "LITITULO", "T" }, { "LIMATERIA", subject } });
    }
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "libros", records));

    auto done = runOnFolder(dir.path(), subjectsPlan());
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_EQ(done->recordsVisited, std::uint64_t(books));
    EXPECT_EQ(done->namesAdded, 3u);
    std::vector<std::pair<std::string, std::string>> subjects;
    for (const datatest::Row& r : datatest::readTable(dir / "materias.dbf"))
        subjects.emplace_back(r.at("MAMATERIA"), r.at("MANUMLIBR"));
    const std::vector<std::pair<std::string, std::string>> expected
        = { { "Historia", "5000" }, { "Novela", "5000" }, { "ensayo", "5000" },
              { "Poes\xED"
                "a",
                  "1" } };
    EXPECT_EQ(subjects, expected);
}

// A citation whose names were never looked up finds them as the list's tag
// gives them at its first look-up, names added by the walk's other
// citations included: here the code's narrower look-up finds the subject
// the walk has just added, which its tag puts before the longer name it
// shares ten letters with.
TEST(IntegrityNames, NamesFirstLookedUpAfterAnAdditionIncludeIt)
{
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "materias",
        { { { "MAMATERIA", "Historias antiguas" }, { "MATIPO", "L" }, { "MANUMLIBR", "7" } } }));
    ASSERT_NO_FATAL_FAILURE(
        addRecords(dir.path(), "libros", { { { "LIMATERIA", "Historias" }, { "LICODIGO", "Historias" } } }));
    Plan plan = subjectsPlan();
    plan.passes[0].citations.push_back({ "LICODIGO", 0, true, "" });

    auto done = runOnFolder(dir.path(), plan);
    ASSERT_TRUE(done.ok()) << done.status().toString();
    EXPECT_EQ(done->namesAdded, 1u);
    const auto rows = datatest::readTable(dir / "materias.dbf");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("MANUMLIBR"), "0");
    EXPECT_EQ(rows[1].at("MAMATERIA"), "Historias");
    EXPECT_EQ(rows[1].at("MANUMLIBR"), "2");
}

// A walked table may open late, just before its walk (a re-index still
// building its tags when the pass starts): the pass counts the same, checks
// that table's part of the plan when it opens, stops when it cannot open,
// and refuses, before writing anything, a late table that holds a list.
TEST(IntegrityLateTables, AWalkedTableOpensJustBeforeItsWalk)
{
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
    ASSERT_NO_FATAL_FAILURE(addRecords(
        dir.path(), "materias", { { { "MAMATERIA", "Historia" }, { "MATIPO", "L" }, { "MANUMLIBR", "7" } } }));
    ASSERT_NO_FATAL_FAILURE(addRecords(dir.path(), "libros",
        { { { "LITITULO", "A" }, { "LIMATERIA", "Historia" } }, { { "LITITULO", "B" }, { "LIMATERIA", "Novela" } } }));
    struct Case {
        const char* name;
        std::vector<std::string> late;
        bool opens; // beforeWalk manages to open the late table
        bool ran;
    };
    const Case cases[] = {
        { "the walked table late", { "LI" }, true, true },
        { "the walked table never opens", { "LI" }, false, false },
        { "a list's table late", { "MA" }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = datatest::fileBytes(dir / "materias.dbf");
        dbf::WorkAreas areas;
        for (const data::TableDef& def : data::tables())
            if (def.hasIndex() && std::find(c.late.begin(), c.late.end(), def.alias) == c.late.end()) {
                ASSERT_TRUE(areas.open(dir.path(), def.file, def.alias).ok()) << def.file;
            }
        std::vector<std::string> asked;
        Hooks hooks;
        hooks.late = c.late;
        hooks.beforeWalk = [&](std::string_view alias) {
            asked.emplace_back(alias);
            if (areas.find(alias))
                return dbf::Status();
            if (!c.opens)
                return dbf::Status::notFound("not built");
            return areas.open(dir.path(), data::tableByAlias(alias)->file, alias);
        };
        auto done = run(
            subjectsPlan(), [&](std::string_view alias) { return areas.find(alias); }, hooks);
        ASSERT_TRUE(areas.closeAll().ok());
        EXPECT_EQ(done.ok(), c.ran);
        if (!c.ran) {
            if (c.late.front() == "MA") {
                EXPECT_EQ(done.status().code(), dbf::Status::Code::invalidArgument);
                EXPECT_TRUE(asked.empty());
                EXPECT_EQ(datatest::fileBytes(dir / "materias.dbf"), before);
            }
            continue;
        }
        EXPECT_EQ(asked, std::vector<std::string> { "LI" });
        EXPECT_EQ(done->recordsVisited, 2u);
        const auto rows = datatest::readTable(dir / "materias.dbf");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].at("MANUMLIBR"), "1");
        EXPECT_EQ(rows[1].at("MAMATERIA"), "Novela");
        EXPECT_EQ(rows[1].at("MANUMLIBR"), "1");
    }
}
