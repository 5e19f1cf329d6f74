// The renumbering of item codes: physical order, deleted records kept, and a
// disc's tracks following it to its new code.
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/reindex.h"
#include "datacmd/renumber.h"
#include "datacmd_support.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace datatest;
using namespace Qt::Literals::StringLiterals;

namespace {

using Renumber = DataFolderTest;

TEST_F(Renumber, CodesFollowRecordOrderAndTracksFollowTheirDisc)
{
    write("libros",
        { { { "LICODIGO", "77" } }, { { "LICODIGO", "ABC" } }, { { "LICODIGO", "" } }, { { "LICODIGO", "5" } } },
        { 3 });
    write("musica", { { { "MUCODIGO", "X9" } }, { { "MUCODIGO", "A1" } } });
    write("candisc",
        { { { "CDMUCODIGO", "A1" }, { "CDORDEN", "01" } }, { { "CDMUCODIGO", "X9" }, { "CDORDEN", "01" } },
            { { "CDMUCODIGO", "A1" }, { "CDORDEN", "02" } } });
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    ASSERT_TRUE(DB_OPENALL());
    ASSERT_TRUE(renumberItemCodes(nullptr, nullptr));
    DBCLOSEALL();

    const auto books = readTable(dir / "libros.dbf", true);
    ASSERT_EQ(books.size(), 4u);
    EXPECT_EQ(books[0].at("LICODIGO"), "0000000001");
    EXPECT_EQ(books[1].at("LICODIGO"), "0000000002");
    EXPECT_EQ(books[2].at("LICODIGO"), "0000000003");
    EXPECT_EQ(books[3].at("LICODIGO"), "5"); // deleted: keeps its code

    const auto tracks = readTable(dir / "candisc.dbf");
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].at("CDMUCODIGO"), "0000000002");
    EXPECT_EQ(tracks[1].at("CDMUCODIGO"), "0000000001");
    EXPECT_EQ(tracks[2].at("CDMUCODIGO"), "0000000002");
}

// Discs that shared a code (empty, as is usual before the renumbering): each
// track follows the disc whose title and performer it carries, never another.
TEST_F(Renumber, TracksOfDiscsThatSharedACodeFollowTheirOwnDisc)
{
    write("musica",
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
        { "Z1", "Otro título", "", "0000000004" }, // the only disc of its code
        { "", "Desconocido", "Nadie", "" }, // none of the discs: under no disc
        { "", "Borrado", "X", "" }, // the deleted disc keeps its code
        { "Q7", "Suelta", "", "Q7" }, // a track of no disc stays as it is
    };
    std::vector<Record> records;
    for (const Track& t : tracks)
        records.push_back({ { "CDMUCODIGO", t.code }, { "CDMUTITULO", ansi(t.title) },
            { "CDMUINTERP", ansi(t.performer) }, { "CDORDEN", "01" } });
    write("candisc", records);
    ASSERT_TRUE(data::indexFolder(dir.path(), false).ok());
    ASSERT_TRUE(DB_OPENALL());
    int unassigned = -1;
    ASSERT_TRUE(renumberItemCodes(nullptr, nullptr, &unassigned));
    DBCLOSEALL();
    EXPECT_EQ(unassigned, 1);

    const auto discs = readTable(dir / "musica.dbf", true);
    ASSERT_EQ(discs.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(discs[i].at("MUCODIGO"), "000000000" + std::to_string(i + 1));
    EXPECT_EQ(discs[4].at("MUCODIGO"), "");

    const auto carried = readTable(dir / "candisc.dbf");
    ASSERT_EQ(carried.size(), std::size(tracks));
    for (size_t i = 0; i < std::size(tracks); ++i)
        EXPECT_EQ(carried[i].at("CDMUCODIGO"), tracks[i].expected) << "track " << i + 1 << ": " << tracks[i].title;
}

// From the ribbon: success is said only once the rebuild and the re-index
// with its integrity pass that follow the renumbering have run; when the
// integrity pass fails the user is told what is left to do instead.
TEST_F(Renumber, SuccessIsSaidOnlyAfterTheRebuildAndReindexSucceeded)
{
    testsupport::TempDir programFolder;
    TApplication app(QString::fromStdString(programFolder.str()));
    setOApp(&app);
    app.cDbfPath = QString::fromStdString(dir.str());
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
        if (integrityEnds) {
            EXPECT_EQ(runsWhenToldSuccess, 1);
        } else {
            EXPECT_EQ(runsWhenToldSuccess, -1);
            EXPECT_TRUE(boxes.texts().contains(renumberUnfinishedMessage()))
                << boxes.texts().join(u" | "_s).toStdString();
        }
    }
    EXPECT_EQ(readTable(dir / "libros.dbf").at(0).at("LICODIGO"), "0000000001");
    setOApp(nullptr);
}

TEST_F(Renumber, MissingTableStopsBeforeAnyChange)
{
    EXPECT_FALSE(renumberItemCodes(nullptr, nullptr)); // nothing is open
}

} // namespace
