// The renumbering command: what it says, that it changes nothing when it
// cannot renumber every table, and the settling of a renumbering left
// behind. The codes it gives are tested with the data core's renumbering.
#include "data/renumbering.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/reindex.h"
#include "datacmd/renumber.h"
#include "datacmd/startrepair.h"
#include "datacmd_support.h"
#include "lock_holder.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;

namespace {

using Renumber = DataFolderTest;

// The program the commands take the data folder from, over `data`, for as
// long as it lives.
struct ProgramOver {
    testsupport::TempDir folder;
    TApplication app;
    explicit ProgramOver(const testsupport::TempDir& data)
        : app(QString::fromStdString(folder.str()))
    {
        setOApp(&app);
        app.cDbfPath = QString::fromStdString(data.str());
    }
    ~ProgramOver() { setOApp(nullptr); }
    ProgramOver(const ProgramOver&) = delete;
    ProgramOver& operator=(const ProgramOver&) = delete;
};

// From the ribbon: success is said only once the rebuild and the re-index
// with its integrity pass that follow the renumbering have run; when the
// integrity pass fails the user is told what is left to do instead.
TEST_F(Renumber, SuccessIsSaidOnlyAfterTheRebuildAndReindexSucceeded)
{
    const ProgramOver program(dir);
    write("libros", { { { "LICODIGO", "77" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    for (const bool integrityEnds : { true, false }) {
        SCOPED_TRACE(integrityEnds);
        int integrityRuns = 0;
        defineEntry(u"UT_INTEGRIDAD"_s, [&](const QVariantList&) {
            ++integrityRuns;
            return QVariant(integrityEnds);
        });
        boxes.clear();
        int runsWhenToldSuccess = -1;
        boxes.onRequest([&](const kit::MessageRequest& r) {
            if (r.text == u"Códigos reordenados con éxito."_s)
                runsWhenToldSuccess = integrityRuns;
        });
        testsupport::driveModal([] { UTREORDENARCODIGOS(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
        undefineEntry(u"UT_INTEGRIDAD"_s);
        EXPECT_EQ(integrityRuns, 1) << boxes.texts().join(u" | "_s).toStdString();
        // Owed to the next start only while the re-index has not ended.
        EXPECT_EQ(data::renumbering::followUpOwed(dir.path()), !integrityEnds);
        if (integrityEnds) {
            EXPECT_EQ(runsWhenToldSuccess, 1);
        } else {
            EXPECT_EQ(runsWhenToldSuccess, -1);
            EXPECT_TRUE(boxes.texts().contains(renumberUnfinishedMessage()))
                << boxes.texts().join(u" | "_s).toStdString();
        }
    }
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "0000000001");
}

// Every table and field is checked before any code changes: tracks whose
// table lacks a field the renumbering reads stop it with the books and
// discs (which come first) untouched, and the box says that nothing changed.
TEST_F(Renumber, ATableItCannotRenumberStopsBeforeAnyChange)
{
    const ProgramOver program(dir);
    write("libros", { { { "LICODIGO", "77" } }, { { "LICODIGO", "ABC" } } });
    write("musica", { { { "MUCODIGO", "X9" } } });
    // The tracks as an older version kept them, without the disc's performer.
    std::vector<dbf::FieldSpec> older;
    for (const dbf::FieldSpec& f : data::fieldSpecs(*data::tableByName("candisc")))
        if (f.name != "CDMUINTERP")
            older.push_back(f);
    writeTable(dir / "candisc.dbf", older, { { { "CDMUCODIGO", "X9" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    const auto books = readTable(dir / "libros.dbf");

    testsupport::driveModal([] { UTREORDENARCODIGOS(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    EXPECT_EQ(readTable(dir / "libros.dbf"), books);
    EXPECT_EQ(readTable(dir / "musica.dbf").at(0).at("MUCODIGO"), "X9");
    EXPECT_EQ(readTable(dir / "candisc.dbf").at(0).at("CDMUCODIGO"), "X9");
    EXPECT_FALSE(std::filesystem::exists(dir / data::renumbering::kStagingFolder));
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(boxes.texts().front().startsWith(u"No se han podido reordenar los códigos: "_s));
    EXPECT_TRUE(boxes.texts().front().contains(u"No se ha cambiado ningún código"_s));
}

// A full disk under the staging copies: the box names the file that could
// not be written and the cause, and no code changed.
TEST_F(Renumber, AStagingFileThatCannotBeWrittenIsNamed)
{
    const ProgramOver program(dir);
    write("libros", { { { "LICODIGO", "77" } }, { { "LICODIGO", "77" } } });
    write("musica", { { { "MUCODIGO", "X9" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    const auto books = readTable(dir / "libros.dbf");
    testsupport::PowerCut::failWrites(dir / data::renumbering::kStagingFolder, ENOSPC);
    testsupport::driveModal([] { UTREORDENARCODIGOS(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    testsupport::PowerCut::stop();
    EXPECT_EQ(readTable(dir / "libros.dbf"), books);
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u" | "_s).toStdString();
    const QString said = boxes.texts().front();
    EXPECT_TRUE(said.startsWith(u"No se han podido reordenar los códigos: el fichero \""_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"no se ha podido escribir: el disco está lleno."_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"No se ha cambiado ningún código"_s)) << said.toStdString();
}

// A renumbering left behind is settled before any table opens: undone when
// its copies were unfinished, finished when it was decided, and said.
TEST_F(Renumber, ALeftoverIsSettledBeforeTheTablesOpen)
{
    write("libros", { { { "LICODIGO", "77" } } });
    write("candisc", { { { "CDMUCODIGO", "A1" } } });
    write("musica", { { { "MUCODIGO", "A1" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    const auto staging = dir / data::renumbering::kStagingFolder;

    // Unfinished: a copy cut short.
    std::filesystem::create_directory(staging);
    std::filesystem::copy_file(dir / "libros.dbf", staging / "libros.dbf");
    ASSERT_TRUE(DB_OPENALL());
    DBCLOSEALL();
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "77");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(u"se ha deshecho"_s)) << boxes.texts().front().toStdString();

    // Decided: staged and marked, not yet moved in.
    boxes.clear();
    ASSERT_TRUE(data::renumbering::stage(dir.path()).ok());
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "77");
    ASSERT_TRUE(DB_OPENALL());
    DBCLOSEALL();
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "0000000001");
    EXPECT_EQ(readTable(dir / "candisc.dbf").at(0).at("CDMUCODIGO"), "0000000001");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(u"se han puesto en su sitio"_s)) << boxes.texts().front().toStdString();
    // The loan book takes the new codes in a re-index: asked for, and owed
    // to the next start until one has run.
    EXPECT_TRUE(boxes.texts().front().contains(u"se regenerarán la próxima vez que se inicie el programa"_s))
        << boxes.texts().front().toStdString();
    EXPECT_TRUE(data::renumbering::followUpOwed(dir.path()));
}

// A renumbering running in another copy of the program (its staging folder
// held) is left alone: no window opens meanwhile, for its tables are about
// to be replaced, and the box says why.
TEST_F(Renumber, NoTableOpensWhileAnotherCopyRenumbers)
{
    write("libros", { { { "LICODIGO", "77" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    const auto staging = dir / data::renumbering::kStagingFolder;
    std::filesystem::create_directory(staging);
    {
        testsupport::LockHolder other([&] {
            const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        });
        ASSERT_TRUE(other.holding());
        EXPECT_FALSE(DB_OPENALL());
        EXPECT_TRUE(std::filesystem::exists(staging));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().front().startsWith(u"Otra copia de Kestrova está reordenando los códigos"_s))
            << boxes.texts().front().toStdString();
    }
    boxes.clear();
    ASSERT_TRUE(DB_OPENALL());
    DBCLOSEALL();
    EXPECT_FALSE(std::filesystem::exists(staging));
}

// The rebuild and the re-index that carry the new codes into the loan book
// stay owed until a re-index runs to its end: when the one after the
// renumbering does not (a failure here; a kill or a swap finished at an
// opening likewise), the next start runs them and says why. An opening in
// between says nothing more; once they have run nothing is owed.
TEST_F(Renumber, AFollowUpThatDidNotEndIsRunAtTheNextStart)
{
    const ProgramOver program(dir);
    write("libros", { { { "LICODIGO", "77" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    bool integrityEnds = false;
    int integrityRuns = 0;
    defineEntry(u"UT_INTEGRIDAD"_s, [&](const QVariantList&) {
        ++integrityRuns;
        return QVariant(integrityEnds);
    });

    testsupport::driveModal([] { UTREORDENARCODIGOS(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "0000000001");
    EXPECT_EQ(integrityRuns, 1);
    EXPECT_TRUE(boxes.texts().contains(renumberUnfinishedMessage())) << boxes.texts().join(u" | "_s).toStdString();

    boxes.clear();
    ASSERT_TRUE(DB_OPENALL());
    DBCLOSEALL();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();

    integrityEnds = true;
    (void)UT_REPARARINICIO();
    EXPECT_EQ(integrityRuns, 2);
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().front().startsWith(u"Los códigos de la última reordenación ya están en su sitio"_s))
        << boxes.texts().front().toStdString();
    EXPECT_FALSE(boxes.texts().contains(renumberUnfinishedMessage()));

    boxes.clear();
    (void)UT_REPARARINICIO();
    EXPECT_EQ(integrityRuns, 2);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
    undefineEntry(u"UT_INTEGRIDAD"_s);
}

// A failure of any one call on the staging folder (the copies, the
// renumbering of the copies, the marker, each file of the swap and the end
// of the swap), the others working: once the tables open again every table
// is wholly old or wholly new, all alike, the tracks under their own disc,
// and the boxes say which. A swap that fails part-way says that the new
// codes wait to be put in place, and they are before the tables open again.
TEST_F(Renumber, AFailureAtAnyCallLeavesTheTablesAllOldOrAllNewAndSaysWhich)
{
    const ProgramOver program(dir);
    defineEntry(u"UT_INTEGRIDAD"_s, [](const QVariantList&) { return QVariant(true); });
    using Codes = std::vector<std::string>;
    const auto codes = [&](const char* table, const char* field) {
        Codes out;
        for (const Row& r : readTable(dir / (std::string(table) + ".dbf")))
            out.push_back(r.at(field));
        return out;
    };
    const Codes oldBooks { "77", "77" }, newBooks { "0000000001", "0000000002" };
    const Codes oldDiscs { "", "" }, newDiscs { "0000000001", "0000000002" };
    const Codes oldTracks { "", "" }, newTracks { "0000000002", "0000000001" };
    bool swapFailed = false;
    int failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE(failAt);
        write("libros", { { { "LICODIGO", "77" } }, { { "LICODIGO", "77" } } });
        write("musica",
            { { { "MUCODIGO", "" }, { "MUTITULO", "Uno" }, { "MUAUTOR", "A" } },
                { { "MUCODIGO", "" }, { "MUTITULO", "Dos" }, { "MUAUTOR", "B" } } });
        write("candisc",
            { { { "CDMUCODIGO", "" }, { "CDMUTITULO", "Dos" }, { "CDMUINTERP", "B" } },
                { { "CDMUCODIGO", "" }, { "CDMUTITULO", "Uno" }, { "CDMUINTERP", "A" } } });
        ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
        boxes.clear();
        testsupport::PowerCut::failOne(dir / data::renumbering::kStagingFolder, failAt);
        testsupport::driveModal([] { UTREORDENARCODIGOS(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
        const bool failed = testsupport::PowerCut::cut();
        testsupport::PowerCut::stop();
        if (!failed)
            break;
        const QStringList said = boxes.texts();
        const std::string told = said.join(u" | "_s).toStdString();
        ASSERT_FALSE(said.isEmpty());
        const bool toldSwap = said.front().startsWith(u"Los códigos nuevos están preparados, pero no se han podido "
                                                      u"poner todos en su sitio"_s);
        swapFailed = swapFailed || toldSwap;
        if (!toldSwap && codes("musica", "MUCODIGO") == newDiscs) {
            EXPECT_EQ(codes("libros", "LICODIGO"), newBooks);
            EXPECT_EQ(codes("candisc", "CDMUCODIGO"), newTracks);
            EXPECT_FALSE(std::filesystem::exists(dir / data::renumbering::kStagingFolder));
            EXPECT_TRUE(said.contains(u"Códigos reordenados con éxito."_s)) << told; // a failure ridden over
            continue;
        }
        boxes.clear();
        ASSERT_TRUE(DB_OPENALL()) << told;
        DBCLOSEALL();
        EXPECT_FALSE(std::filesystem::exists(dir / data::renumbering::kStagingFolder));
        if (codes("musica", "MUCODIGO") == oldDiscs) {
            EXPECT_FALSE(toldSwap);
            EXPECT_EQ(codes("libros", "LICODIGO"), oldBooks);
            EXPECT_EQ(codes("candisc", "CDMUCODIGO"), oldTracks);
            EXPECT_FALSE(said.contains(u"Códigos reordenados con éxito."_s)) << told;
            EXPECT_TRUE(said.front().contains(u"No se ha cambiado ningún código"_s)) << told;
        } else {
            EXPECT_EQ(codes("musica", "MUCODIGO"), newDiscs);
            EXPECT_EQ(codes("libros", "LICODIGO"), newBooks);
            EXPECT_EQ(codes("candisc", "CDMUCODIGO"), newTracks);
            // Success, or what is left to do.
            EXPECT_TRUE(said.contains(u"Códigos reordenados con éxito."_s) || toldSwap
                || said.contains(renumberUnfinishedMessage()))
                << told;
            if (toldSwap) {
                ASSERT_EQ(boxes.texts().size(), 1);
                EXPECT_TRUE(boxes.texts().front().contains(u"se han puesto en su sitio"_s))
                    << boxes.texts().join(u" | "_s).toStdString();
            }
        }
    }
    EXPECT_GT(failAt, 30); // copies, renumbering, marker and swap
    EXPECT_TRUE(swapFailed);
    undefineEntry(u"UT_INTEGRIDAD"_s);
}

} // namespace
