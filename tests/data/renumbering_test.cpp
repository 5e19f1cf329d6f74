// The renumbering of item codes on the data folder's files: the codes it
// gives, the tracks following their disc, and what a power cut at any
// write, sync or change of names leaves once the next start has settled it.
#include "data_support.h"

#include "data/catalogues.h"
#include "data/renumbering.h"
#include "lock_holder.h"
#include "power_cut.h"

#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

using namespace datatest;
namespace fs = std::filesystem;
namespace renumbering = data::renumbering;

namespace {

const char* const kTables[] = { "libros", "musica", "candisc", "software", "videos" };

// The five tables a renumbering rewrites, with their records in record
// order (deleted ones marked), as text.
using Contents = std::map<std::string, std::vector<Row>>;

Contents contents(const fs::path& folder)
{
    Contents c;
    for (const char* table : kTables)
        c[table] = readTable(folder / (std::string(table) + ".dbf"), true);
    return c;
}

// Each table opens with its index, and its code tag holds every live record
// in code order.
void expectIndexesAgree(const fs::path& folder)
{
    struct CodeTag {
        const char* table;
        const char* tag;
        const char* field;
    };
    const CodeTag tags[] = { { "libros", "CODIGO", "LICODIGO" }, { "musica", "CODIGO", "MUCODIGO" },
        { "candisc", "CDMUCODIGO", "CDMUCODIGO" }, { "software", "CODIGO", "SOCODIGO" },
        { "videos", "CODIGO", "VINUMERO" } };
    for (const auto& [table, tag, name] : tags) {
        dbf::OpenOptions options;
        options.access = dbf::Access::readOnly;
        auto opened = dbf::Table::open(folder / (std::string(table) + ".dbf"), options);
        ASSERT_TRUE(opened.ok()) << table << ": " << opened.status().toString();
        dbf::Table& t = **opened;
        ASSERT_TRUE(t.selectOrder(tag).ok()) << table;
        const int field = t.fieldIndex(name);
        std::vector<std::string> inOrder;
        for (dbf::Status s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            inOrder.push_back(std::string(t.text(field)));
        std::vector<std::string> live;
        ASSERT_TRUE(t.selectOrder(0).ok());
        for (dbf::Status s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            live.push_back(std::string(t.text(field)));
        std::sort(live.begin(), live.end());
        EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end())) << table;
        std::sort(inOrder.begin(), inOrder.end());
        EXPECT_EQ(inOrder, live) << table;
    }
}

class Renumbering : public ::testing::Test {
protected:
    testsupport::TempDir source;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDataFolder(source.path()));
        auto write = [&](const char* table, const std::vector<Record>& records, const std::set<size_t>& deleted = {}) {
            writeTable(
                source / (std::string(table) + ".dbf"), data::fieldSpecs(*data::tableByName(table)), records, deleted);
        };
        write("libros",
            { { { "LICODIGO", "77" }, { "LITITULO", "Uno" }, { "LIOBSERV", "nota uno" } },
                { { "LICODIGO", "ABC" }, { "LITITULO", "Dos" } }, { { "LICODIGO", "" }, { "LITITULO", "Tres" } },
                { { "LICODIGO", "5" }, { "LITITULO", "Borrado" } } },
            { 3 });
        write("musica",
            { { { "MUCODIGO", "" }, { "MUTITULO", "Abbey Road" }, { "MUAUTOR", "The Beatles" } },
                { { "MUCODIGO", "" }, { "MUTITULO", "Kind of Blue" }, { "MUAUTOR", "Miles Davis" } },
                { { "MUCODIGO", "Z1" }, { "MUTITULO", "Solo" }, { "MUAUTOR", "Uno" } } });
        write("candisc",
            { { { "CDMUCODIGO", "" }, { "CDMUTITULO", "Kind of Blue" }, { "CDMUINTERP", "Miles Davis" },
                  { "CDORDEN", "01" } },
                { { "CDMUCODIGO", "Z1" }, { "CDMUTITULO", "Solo" }, { "CDORDEN", "01" } },
                { { "CDMUCODIGO", "" }, { "CDMUTITULO", "Abbey Road" }, { "CDMUINTERP", "The Beatles" },
                    { "CDORDEN", "01" } } });
        write("software", { { { "SOCODIGO", "S1" } }, { { "SOCODIGO", "S1" } } });
        write("videos", { { { "VINUMERO", "" } }, { { "VINUMERO", "V9" } }, { { "VINUMERO", "" } } });
        ASSERT_TRUE(data::indexFolder(source.path(), false).ok()); // no pack: the deleted book stays
    }

    // Only the files of the five tables: all a renumbering reads.
    void copyTables(const fs::path& to) const
    {
        for (const auto& e : fs::directory_iterator(source.path())) {
            const std::string stem = e.path().stem().string();
            if (std::find(std::begin(kTables), std::end(kTables), stem) != std::end(kTables))
                fs::copy_file(e.path(), to / e.path().filename());
        }
    }
};

TEST_F(Renumbering, CodesFollowRecordOrderAndTracksFollowTheirDisc)
{
    testsupport::TempDir dir;
    copyTables(dir.path());
    std::vector<int> steps;
    const auto outcome = renumbering::renumber(dir.path(), [&](int step) { steps.push_back(step); });
    ASSERT_TRUE(outcome.ok()) << outcome.status().toString();
    EXPECT_EQ(outcome->unassignedTracks, 0);
    // A step per catalogue, in the order the progress names them, then the end.
    EXPECT_EQ(steps, (std::vector<int> { 0, 1, 2, 3, 4 }));
    std::vector<std::string> stepped;
    for (size_t i = 0; i < renumbering::stepCount(); ++i)
        stepped.emplace_back(renumbering::stepCatalogue(i).alias);
    EXPECT_EQ(stepped, (std::vector<std::string> { "LI", "MU", "SO", "VI" }));
    EXPECT_EQ(renumbering::leftover(dir.path()), renumbering::Leftover::none);
    EXPECT_FALSE(fs::exists(dir / renumbering::kStagingFolder));
    // Moved in: the re-index that gives the loan book the new codes is owed.
    EXPECT_TRUE(renumbering::followUpOwed(dir.path()));
    ASSERT_TRUE(renumbering::followUpDone(dir.path()).ok());
    EXPECT_FALSE(renumbering::followUpOwed(dir.path()));
    ASSERT_TRUE(renumbering::followUpDone(dir.path()).ok()); // done twice: still done

    const Contents now = contents(dir.path());
    const auto& books = now.at("libros");
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[0].at("LICODIGO"), "0000000001");
    EXPECT_EQ(books[0].at("LIOBSERV"), "nota uno"); // the memo goes with its record
    EXPECT_EQ(books[2].at("LICODIGO"), "0000000003");
    EXPECT_EQ(books[3].at("LICODIGO"), "5"); // deleted: keeps its code
    const auto& tracks = now.at("candisc");
    EXPECT_EQ(tracks[0].at("CDMUCODIGO"), "0000000002"); // Kind of Blue
    EXPECT_EQ(tracks[1].at("CDMUCODIGO"), "0000000003"); // Solo
    EXPECT_EQ(tracks[2].at("CDMUCODIGO"), "0000000001"); // Abbey Road
    EXPECT_EQ(now.at("software")[1].at("SOCODIGO"), "0000000002");
    EXPECT_EQ(now.at("videos")[2].at("VINUMERO"), "0000000003");
    expectIndexesAgree(dir.path());
}

// Discs that shared a code (empty, as is usual before the renumbering): each
// track follows the disc whose title and performer it carries, never another.
TEST_F(Renumbering, TracksOfDiscsThatSharedACodeFollowTheirOwnDisc)
{
    const auto tableOf = [](const char* name) { return data::fieldSpecs(*data::tableByName(name)); };
    writeTable(source / "musica.dbf", tableOf("musica"),
        { { { "MUCODIGO", "" }, { "MUTITULO", "Abbey Road" }, { "MUAUTOR", "The Beatles" } },
            { { "MUCODIGO", "" }, { "MUTITULO", "Kind of Blue" }, { "MUAUTOR", "Miles Davis" } },
            { { "MUCODIGO", "" }, { "MUTITULO", "Abbey Road" }, { "MUAUTOR", "Otra Banda" } },
            { { "MUCODIGO", "Z1" }, { "MUTITULO", "Solo" }, { "MUAUTOR", "Uno" } },
            { { "MUCODIGO", "" }, { "MUTITULO", "Borrado" }, { "MUAUTOR", "X" } } },
        { 4 });
    struct Track {
        const char* code;
        const char* title;
        const char* performer;
        const char* expected; // the disc code the track ends with
    };
    const Track tracks[] = {
        { "", "Abbey Road", "The Beatles", "0000000001" }, { "", "Kind of Blue", "Miles Davis", "0000000002" },
        { "", "ABBEY ROAD  ", "the beatles", "0000000001" }, // case and blanks do not matter
        { "", "Abbey Road", "Otra Banda", "0000000003" }, // same title, other performer
        { "Z1", "Otro", "", "0000000004" }, // the only disc of its code
        { "", "Desconocido", "Nadie", "" }, // none of the discs: under no disc
        { "", "Borrado", "X", "" }, // the deleted disc keeps its code
        { "Q7", "Suelta", "", "Q7" }, // a track of no disc stays as it is
    };
    std::vector<Record> records;
    for (const Track& t : tracks)
        records.push_back({ { "CDMUCODIGO", t.code }, { "CDMUTITULO", t.title }, { "CDMUINTERP", t.performer },
            { "CDORDEN", "01" } });
    writeTable(source / "candisc.dbf", tableOf("candisc"), records);
    ASSERT_TRUE(data::indexFolder(source.path(), false).ok());

    const auto outcome = renumbering::renumber(source.path());
    ASSERT_TRUE(outcome.ok()) << outcome.status().toString();
    EXPECT_EQ(outcome->unassignedTracks, 1);
    const auto discs = readTable(source / "musica.dbf", true);
    ASSERT_EQ(discs.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(discs[i].at("MUCODIGO"), "000000000" + std::to_string(i + 1));
    EXPECT_EQ(discs[4].at("MUCODIGO"), "");
    const auto carried = readTable(source / "candisc.dbf");
    ASSERT_EQ(carried.size(), std::size(tracks));
    for (size_t i = 0; i < std::size(tracks); ++i)
        EXPECT_EQ(carried[i].at("CDMUCODIGO"), tracks[i].expected) << "track " << i + 1 << ": " << tracks[i].title;
    expectIndexesAgree(source.path());
}

// Every table and every field is checked before anything is changed: a
// table missing (here the tracks, renumbered after the books and discs)
// stops the renumbering with every file as it was and nothing left behind.
TEST_F(Renumbering, AMissingTableStopsBeforeAnyChange)
{
    for (const char* missing : { "candisc.dbf", "videos.cdx", "musica.fpt" }) {
        SCOPED_TRACE(missing);
        testsupport::TempDir dir;
        copyTables(dir.path());
        fs::remove(dir / missing);
        const std::set<std::string> files = filesIn(dir.path());
        std::map<std::string, std::string> bytes;
        for (const std::string& f : files)
            bytes[f] = fileBytes(dir / f);
        const auto outcome = renumbering::renumber(dir.path());
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.status().code(), dbf::Status::Code::notFound) << outcome.status().toString();
        EXPECT_EQ(filesIn(dir.path()), files);
        for (const std::string& f : files)
            EXPECT_EQ(fileBytes(dir / f), bytes[f]) << f;
    }
}

// A staging folder another process holds (another copy of the program
// renumbering) is no leftover: settling leaves it alone and a renumbering
// here is refused as locked; once let go, it is an unfinished one, undone.
TEST_F(Renumbering, AStagingFolderAnotherProcessHoldsIsLeftAlone)
{
    testsupport::TempDir dir;
    copyTables(dir.path());
    const fs::path staging = dir / renumbering::kStagingFolder;
    fs::create_directory(staging);
    fs::copy_file(dir / "libros.dbf", staging / "libros.dbf");
    const Contents before = contents(dir.path());
    {
        testsupport::LockHolder other([&] {
            const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(other.holding());
        EXPECT_EQ(renumbering::leftover(dir.path()), renumbering::Leftover::running);
        const auto settled = renumbering::settle(dir.path());
        ASSERT_TRUE(settled.ok()) << settled.status().toString();
        EXPECT_EQ(*settled, renumbering::Leftover::running);
        const auto refused = renumbering::renumber(dir.path());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.status().code(), dbf::Status::Code::locked) << refused.status().toString();
        EXPECT_TRUE(fs::exists(staging / "libros.dbf"));
        EXPECT_EQ(contents(dir.path()), before);
    }
    const auto settled = renumbering::settle(dir.path());
    ASSERT_TRUE(settled.ok()) << settled.status().toString();
    EXPECT_EQ(*settled, renumbering::Leftover::unfinished);
    EXPECT_FALSE(fs::exists(staging));
}

// A power cut at any write, sync or change of names, whatever of the
// unsynced writes the disk kept: once settled (as the next start does
// before it opens a table), every table is wholly old or wholly new, all of
// them alike, each with an index that agrees with it, nothing is left of
// the staging, and new tables are marked as owing their re-index.
TEST_F(Renumbering, ACutAtAnyOperationLeavesEveryTableWhollyOldOrWhollyNew)
{
    Contents before, after;
    {
        testsupport::TempDir dir;
        copyTables(dir.path());
        before = contents(dir.path());
        ASSERT_TRUE(renumbering::renumber(dir.path()).ok());
        after = contents(dir.path());
    }
    ASSERT_NE(before.at("libros"), after.at("libros"));
    ASSERT_NE(before.at("candisc"), after.at("candisc"));

    int sawOld = 0, sawNew = 0;
    const int cuts = testsupport::cutAtEveryOperation([&](const fs::path& folder) { copyTables(folder); },
        [&](const fs::path& folder) { (void)renumbering::renumber(folder); },
        [&](const fs::path& folder, bool finished, const std::string& what) {
            SCOPED_TRACE(what);
            const auto settled = renumbering::settle(folder);
            ASSERT_TRUE(settled.ok()) << settled.status().toString();
            // What settle() says it did is what the user is told: undone
            // only over the old tables, finished only into the new ones.
            if (*settled == renumbering::Leftover::unfinished) {
                EXPECT_EQ(contents(folder), before);
            }
            if (*settled == renumbering::Leftover::decided) {
                EXPECT_EQ(contents(folder), after);
            }
            EXPECT_EQ(renumbering::leftover(folder), renumbering::Leftover::none);
            EXPECT_FALSE(fs::exists(folder / renumbering::kStagingFolder));
            const Contents now = contents(folder);
            // New tables owe their follow-up; old ones owe nothing.
            EXPECT_EQ(renumbering::followUpOwed(folder), now == after);
            if (now == after) {
                ++sawNew;
            } else {
                EXPECT_FALSE(finished);
                for (const char* table : kTables)
                    EXPECT_EQ(now.at(table), before.at(table)) << table;
                ++sawOld;
            }
            expectIndexesAgree(folder);
        });
    // Copied, renumbered, synced, decided and moved in: many cuts, ending
    // both ways.
    EXPECT_GT(cuts, 30);
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

} // namespace
