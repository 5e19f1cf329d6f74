// The disc form's track page and track form driven as a user does: the
// scope of the list (the code as the index stores it), a disc without a code,
// the order number, the song picker and check, cancelling and deleting a
// track, the title and performer copies, and the window guard's count of open
// dialogs on every path out of the nested forms.
#include "discs_support.h"
#include "disk_full.h"

#include "platform/kit/xbrowse.h"
#include "shell/app.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using discstest::Track;

namespace {

class DiscForm : public discstest::DiscsAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }

    // Gives the tracks of `from` the code `to` and the disc of `from` the
    // code `discCode` (a fixture, not the form).
    void recode(const QString& from, const QString& to, const QString& discCode)
    {
        dbf::Table& t = trackTable();
        const int order = t.orderNumber();
        (void)t.selectOrder(0);
        std::vector<std::uint32_t> hits;
        for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1))
            if (kit::fromAnsi(dbf::trimRight(t.text("CDMUCODIGO"))) == from)
                hits.push_back(t.recno());
        for (std::uint32_t r : hits) {
            ASSERT_TRUE(t.goTo(r).ok());
            ASSERT_TRUE(t.putText("CDMUCODIGO", kit::toAnsi(to)).ok());
            ASSERT_TRUE(t.commit().ok());
        }
        (void)t.selectOrder(order);
        ASSERT_NO_FATAL_FAILURE(goToDisc(from));
        ASSERT_TRUE(discs().putText("MUCODIGO", kit::toAnsi(discCode)).ok());
        ASSERT_TRUE(discs().commit().ok());
    }

    static kit::TXBrowse* trackGrid(QDialog* dlg)
    {
        QWidget* page = discPage(dlg, 4);
        return page ? page->findChild<kit::TXBrowse*>() : nullptr;
    }
};

// The list shows the tracks whose code is the disc's as the index keeps it:
// a code stored in small letters finds its tracks, and a code that begins
// another disc's code does not show that disc's tracks.
TEST_F(DiscForm, TheTrackListIsScopedToTheDiscsWholeCode)
{
    const QString a = pickDisc();
    const QString b = pickDisc({ a });
    const int aCount = static_cast<int>(songsOf(tracks(), a).size());
    const int bCount = static_cast<int>(songsOf(tracks(), b).size());
    ASSERT_NE(aCount, 0);
    ASSERT_NO_FATAL_FAILURE(recode(a, u"CD-ABC"_s, u"cd-abc"_s));
    ASSERT_NO_FATAL_FAILURE(recode(b, u"cd-ab"_s, u"CD-AB"_s));
    for (const auto& [code, count] : { std::pair { u"cd-abc"_s, aCount }, std::pair { u"CD-AB"_s, bCount } }) {
        SCOPED_TRACE(code.toStdString());
        ASSERT_NO_FATAL_FAILURE(goToDisc(code));
        withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
            kit::TXBrowse* grid = trackGrid(dlg);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->keyCount(), count);
            click(dlg, nullptr, 2);
        });
    }
}

// With automatic codes off a new disc starts without a code: it owns no
// tracks (not the old tracks that carry an empty code either) and cannot
// receive one until it has a code.
TEST_F(DiscForm, ADiscWithoutACodeHasNoTracksUntilItGetsOne)
{
    app->lCodAut = false;
    const QString orphanOf = pickDisc();
    ASSERT_NO_FATAL_FAILURE(recode(orphanOf, QString(), orphanOf));
    const std::size_t before = tracks().size();
    withDiscForm(u"Nuevo"_s, [&](QDialog* dlg) {
        EXPECT_TRUE(edit(dlg, 101)->text().trimmed().isEmpty());
        kit::TXBrowse* grid = trackGrid(dlg);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->keyCount(), 0);
        boxes.clear();
        click(dlg, discPage(dlg, 4), 101);
        EXPECT_EQ(boxes.texts(),
            QStringList { u"Para introducir canciones en el disco debe primero asignarle un código."_s });
        EXPECT_EQ(tracks().size(), before);
        typeInto(edit(dlg, 101), u"QX-1"_s);
        addTrack(dlg, u"1"_s, u"Primera"_s);
        EXPECT_EQ(grid->keyCount(), 1);
        typeInto(edit(dlg, 100), u"Disco QX"_s);
        click(dlg, nullptr, 1);
    });
    const std::vector<Track> after = closeAndReadTracks();
    const std::vector<Track> mine = tracksOf(after, u"QX-1"_s);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].disc, u"Disco QX"_s);
    EXPECT_EQ(after.size(), before + 1);
}

// The order number is kept as two digits and the list follows it; a new
// track that is cancelled leaves nothing behind; the picker fills the song's
// four fields; the title check is asked about a typed title.
TEST_F(DiscForm, TheTrackFormKeepsOrderNumbersAndUsesTheSongEntries)
{
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const std::size_t before = tracks().size();
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        addTrack(dlg, u"7"_s, u"Siete"_s);
        addTrack(dlg, u"99"_s, u"Otra"_s, false);
        EXPECT_EQ(tracks().size(), before + 1);
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            EXPECT_EQ(cd->windowTitle(), u"Añadir una Canción a un Disco"_s);
            EXPECT_EQ(edit(cd, 100)->text().trimmed(), disc);
            EXPECT_FALSE(edit(cd, 100)->isEnabled());
            typeInto(edit(cd, 103), u"x"_s);
            click(cd, nullptr, 109);
            EXPECT_EQ(edit(cd, 104)->text().trimmed(), u"Canción Elegida"_s);
            EXPECT_EQ(edit(cd, 105)->text().trimmed(), u"Compositor Elegido"_s);
            EXPECT_EQ(edit(cd, 106)->text().trimmed(), u"3:33"_s);
            EXPECT_EQ(edit(cd, 107)->text().trimmed(), u"Español"_s);
            typeInto(edit(cd, 103), u"10"_s);
            click(cd, nullptr, 1);
        });
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(songChecks.contains(u"Siete"_s));
    const std::vector<Track> mine = tracksOf(closeAndReadTracks(), disc);
    QStringList orders;
    for (const Track& t : mine)
        if (t.song == u"Siete"_s || t.song == u"Canción Elegida"_s)
            orders << t.song + u'=' + t.order;
    orders.sort();
    EXPECT_EQ(orders, (QStringList { u"Canción Elegida=10"_s, u"Siete=07"_s }));
}

// A title the songs' check refuses keeps the focus in the field.
TEST_F(DiscForm, ARefusedSongTitleKeepsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(goToDisc(pickDisc()));
    songCheckAccepts = false;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            typeInto(edit(cd, 104), u"No existe"_s);
            EXPECT_TRUE(edit(cd, 104)->hasFocus());
            click(cd, nullptr, 2);
        });
        click(dlg, nullptr, 2);
    });
}

// A track the disk refuses, changed or new, keeps the track form open with
// the cause said and the user's text on screen, and leaves the tracks as
// they were: no half-written new track, no changed song.
struct RefusedTrack {
    const char* name;
    int button; // "&Nueva" or "&Modificar"
};

std::ostream& operator<<(std::ostream& os, const RefusedTrack& c) { return os << c.name; }

class DiscFormRefused : public DiscForm, public ::testing::WithParamInterface<RefusedTrack> { };

TEST_P(DiscFormRefused, KeepsTheTrackFormOpenAndTheTracksAsTheyWere)
{
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const QStringList songs = songsOf(tracks(), disc);
    ASSERT_FALSE(songs.isEmpty());
    const std::size_t count = tracks().size();
    const std::uint32_t records = trackTable().lastRec();
    const QString typed = u"Pista Rechazada"_s;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), GetParam().button, [&](QDialog* cd) {
            typeInto(edit(cd, 104), typed);
            boxes.clear();
            {
                const testsupport::DiskFull full({ trackTable().path(), trackTable().indexPath() });
                click(cd, nullptr, 1);
            }
            ASSERT_TRUE(cd->isVisible());
            ASSERT_EQ(boxes.texts().size(), 1);
            EXPECT_TRUE(boxes.texts().front().startsWith(u"No se ha podido guardar la ficha."_s))
                << boxes.texts().front().toStdString();
            EXPECT_EQ(edit(cd, 104)->text().trimmed(), typed);
            if (GetParam().button == 102) {
                EXPECT_EQ(songsOf(tracks(), disc), songs);
            } else if (trackTable().lastRec() > records) {
                // The index whose write failed refuses work until the
                // tables are opened again (the engine's rule): the record
                // the engine holds for the append is looked at, deleted.
                EXPECT_EQ(trackTable().recno(), trackTable().lastRec());
                EXPECT_TRUE(trackTable().deleted());
            }
            click(cd, nullptr, 2);
        });
        click(dlg, nullptr, 2);
    });
    const std::vector<Track> after = closeAndReadTracks();
    EXPECT_EQ(songsOf(after, disc), songs);
    EXPECT_EQ(after.size(), count);
}

const RefusedTrack kRefusedTracks[] = { { "New", 101 }, { "Changed", 102 } };

INSTANTIATE_TEST_SUITE_P(Cases, DiscFormRefused, ::testing::ValuesIn(kRefusedTracks),
    [](const ::testing::TestParamInfo<RefusedTrack>& info) { return std::string(info.param.name); });

// Deleting a track asks first, and a track deleted in a form that is then
// cancelled stays deleted; the other tracks stay.
TEST_F(DiscForm, ADeletedTrackStaysDeletedWhenTheFormIsCancelled)
{
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const QStringList songs = songsOf(tracks(), disc);
    QString doomed;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        kit::TXBrowse* grid = trackGrid(dlg);
        ASSERT_NE(grid, nullptr);
        doomed = kit::fromAnsi(dbf::trimRight(trackTable().text("CDCATITULO")));
        boxes.clear();
        click(dlg, discPage(dlg, 4), 103); // answered no
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].startsWith(u"¿Está seguro de querer borrar esta canción de este disco?"_s));
        EXPECT_TRUE(boxes.texts()[0].contains(u'\'' + doomed + u"' de "_s));
        EXPECT_EQ(grid->keyCount(), songs.size());
        boxes.pushAnswer(true);
        click(dlg, discPage(dlg, 4), 103);
        EXPECT_EQ(grid->keyCount(), songs.size() - 1);
        click(dlg, nullptr, 2);
    });
    QStringList expected = songs;
    expected.removeOne(doomed);
    EXPECT_EQ(songsOf(closeAndReadTracks(), disc), expected);
}

// Editing a disc's performer alone reaches the copies in its tracks.
TEST_F(DiscForm, APerformerChangeReachesTheTracks)
{
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const QString title = discText("MUTITULO");
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 102), QString());
        click(dlg, nullptr, 1);
    });
    const std::vector<Track> mine = tracksOf(closeAndReadTracks(), disc);
    ASSERT_FALSE(mine.empty());
    for (const Track& t : mine) {
        EXPECT_EQ(t.performer, QString());
        EXPECT_EQ(t.disc, title);
    }
}

// The count of dialogs open over the window is right inside the nested
// forms and back to zero on every way out, an error in the song picker
// included.
TEST_F(DiscForm, TheDialogCountIsRightOnEveryPath)
{
    ASSERT_NO_FATAL_FAILURE(goToDisc(pickDisc()));
    defineEntry(u"CNTABAUX"_s, [this](const QVariantList&) -> QVariant {
        EXPECT_EQ(app->nEdit, 2);
        throw std::runtime_error("picker failed");
    });
    const std::size_t before = tracks().size();
    for (bool accept : { false, true }) {
        withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
            EXPECT_EQ(app->nEdit, 1);
            withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
                EXPECT_EQ(app->nEdit, 2);
                boxes.clear();
                click(cd, nullptr, 109);
                EXPECT_EQ(boxes.texts().size(), 1); // the error box
                click(cd, nullptr, accept ? 1 : 2);
            });
            EXPECT_EQ(app->nEdit, 1);
            click(dlg, nullptr, 2);
        });
        EXPECT_EQ(app->nEdit, 0);
    }
    // The accepted track of the cancelled edit stays on the disc.
    EXPECT_EQ(tracks().size(), before + 1);
}

} // namespace

namespace {

// Old data may give two discs one code. Editing one of them keeps the code
// without a refusal while it is unchanged, and neither an edit, a code
// change nor a delete of that disc moves, renames or deletes the tracks the
// code shares with the other disc.
TEST_F(DiscForm, TracksOfACodeTwoDiscsShareStayPut)
{
    const QString a = pickDisc();
    const QString b = pickDisc({ a });
    const QStringList aSongs = songsOf(tracks(), a);
    ASSERT_NO_FATAL_FAILURE(goToDisc(a));
    const QString aTitle = discText("MUTITULO");
    ASSERT_NO_FATAL_FAILURE(goToDisc(b));
    ASSERT_TRUE(discs().putText("MUCODIGO", kit::toAnsi(a)).ok());
    ASSERT_TRUE(discs().putText("MUTITULO", "Segundo de Codigo Doble").ok());
    ASSERT_TRUE(discs().commit().ok());
    discWindow()->grid()->refresh();
    boxes.clear();
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), a);
        typeInto(edit(dlg, 100), u"Otro Titulo"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(discText("MUTITULO"), u"Otro Titulo"_s);
    for (const Track& t : tracksOf(tracks(), a))
        EXPECT_EQ(t.disc, aTitle);

    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), u"ZDOBLE"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(discText("MUCODIGO"), u"ZDOBLE"_s);
    EXPECT_EQ(songsOf(tracks(), a), aSongs);

    // Back on the shared code, then deleted: the shared tracks stay.
    ASSERT_TRUE(discs().putText("MUCODIGO", kit::toAnsi(a)).ok());
    ASSERT_TRUE(discs().commit().ok());
    boxes.pushAnswer(true);
    clickMenuItem(discWindow()->menu(), u"Borrar"_s);
    EXPECT_EQ(songsOf(closeAndReadTracks(), a), aSongs);
}

} // namespace
