// The songs' title check (`CNCLAVE`) in every mode as a table of cases,
// with the offer to add a missing song from a disc's track form; and
// deleting a song, which takes its tracks off every disc and leaves those of
// another song of the same title.
#include "songs_support.h"

#include "catalogues/canciones_form.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"

#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRegistered = u"Título de canción ya registrado."_s;
const QString kAgain = kRegistered + u"\n¿ Desea introducirla de nuevo ?"_s;
const QString kAddNow = u"Título de canción no registrado.\n\n¿Desea darlo de alta ahora?"_s;
const QString kCompulsory = u"Es obligatorio rellenar este campo."_s;

class SongsCheck : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }
};

TEST_F(SongsCheck, TitleCheckPerMode)
{
    enum Form { NoForm, AcceptForm, CancelForm };
    struct Case {
        const char* name;
        QString mode;
        int current; // 0 song A, 1 song B (same title), 2 the single song
        QString title;
        std::vector<bool> answers;
        Form form;
        bool accepted;
        QStringList texts;
        int songsAdded;
    };
    const QString fresh = u"Zeta Inexistente"_s;
    const Case cases[] = {
        { "empty, add", u"add"_s, 0, u"   "_s, {}, NoForm, false, { kCompulsory }, 0 },
        { "empty, edt", u"edt"_s, 0, QString(), {}, NoForm, false, { kCompulsory }, 0 },
        { "empty, aux", u"aux"_s, 0, QString(), {}, NoForm, true, {}, 0 },
        { "registered, add, yes", u"add"_s, 0, shared(), { true }, NoForm, true, { kAgain }, 0 },
        { "registered, add, no", u"add"_s, 0, shared(), { false }, NoForm, false, { kAgain }, 0 },
        { "registered in other case, dup, no", u"DUP"_s, 0, u"zeta sola"_s, { false }, NoForm, false, { kAgain }, 0 },
        { "registered, dup, yes", u"dup"_s, 2, single(), { true }, NoForm, true, { kAgain }, 0 },
        { "own title, edt", u"edt"_s, 0, shared(), {}, NoForm, true, {}, 0 },
        { "own title held twice, second one, edt", u"edt"_s, 1, shared(), {}, NoForm, true, {}, 0 },
        { "another song's title, edt", u"edt"_s, 2, shared(), {}, NoForm, false, { kRegistered }, 0 },
        { "new, edt", u"edt"_s, 0, fresh, {}, NoForm, true, {}, 0 },
        { "new, add", u"add"_s, 0, fresh, {}, NoForm, true, {}, 0 },
        { "only the start of titles, add", u"add"_s, 0, u"Zeta"_s, {}, NoForm, true, {}, 0 },
        { "registered, aux", u"aux"_s, 2, sharedOther(), {}, NoForm, true, {}, 0 },
        { "new, aux, not added", u"aux"_s, 0, fresh, { false }, NoForm, false, { kAddNow }, 0 },
        { "new, aux, form cancelled", u"aux"_s, 0, fresh, { true }, CancelForm, false, { kAddNow }, 0 },
        // Last: the song exists from here on.
        { "new, aux, added now", u"aux"_s, 0, fresh, { true }, AcceptForm, true, { kAddNow }, 1 },
    };
    const std::uint32_t currents[] = { songA, songB, songS };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(songs().goTo(currents[c.current]).ok());
        boxes.clear();
        for (bool yes : c.answers)
            boxes.pushAnswer(yes);
        const int before = songCount();
        QString formTitle, formStart;
        QVariant answer;
        const auto check = [&] { answer = callEntry(u"CNCLAVE"_s, { c.title, QVariant(), c.mode }); };
        if (c.form == NoForm) {
            check();
        } else {
            testsupport::driveModal(check, [&](QDialog* dlg) {
                activate(dlg);
                formTitle = dlg->windowTitle();
                formStart = edit(dlg, 100)->text().trimmed();
                typeInto(edit(dlg, 103), u"4:05"_s);
                click(dlg, nullptr, c.form == AcceptForm ? 1 : 2);
            });
        }
        QCoreApplication::processEvents();
        const QVariantList result = answer.toList();
        // A song added on the spot comes back with its composer, duration and language.
        ASSERT_EQ(result.size(), c.songsAdded ? 5 : 2);
        EXPECT_EQ(result[0].toBool(), c.accepted);
        EXPECT_EQ(boxes.texts(), c.texts);
        EXPECT_EQ(songCount(), before + c.songsAdded);
        // The song's order and record are the caller's afterwards.
        EXPECT_EQ(songs().recno(), currents[c.current]);
        EXPECT_EQ(openDialogs(), 0);
        if (c.form != NoForm) {
            EXPECT_EQ(formTitle, u"Añadir una Canción"_s);
            EXPECT_EQ(formStart, c.title);
        }
        if (c.songsAdded) {
            EXPECT_EQ(result[1].toString(), fresh);
            EXPECT_EQ(result[3].toString(), u"4:05"_s); // the duration typed into the song's form
            EXPECT_TRUE(fixtureSongs().contains(fresh + u'|'));
        }
    }
}

// The track form's title field shows what the check accepted, the title of
// a song added on the spot included.
TEST_F(SongsCheck, TheFieldShowsTheTitleAddedOnTheSpot)
{
    QLineEdit line;
    QString value = u"Zeta De Pista"_s.leftJustified(60);
    kit::TGet field(&line, kit::bind(value));
    boxes.pushAnswer(true);
    QVariant answer;
    testsupport::driveModal(
        [&] {
            answer = callEntry(u"CNCLAVE"_s, { value, QVariant::fromValue(&field), u"aux"_s });
        },
        [&](QDialog* dlg) {
            activate(dlg);
            // The title may still be corrected in the form.
            typeInto(edit(dlg, 100), u"Zeta De Pista Dos"_s);
            click(dlg, nullptr, 1);
        });
    // The check's answer, the title, then the song's other fields for the track.
    ASSERT_EQ(answer.toList().size(), 5);
    EXPECT_TRUE(answer.toList()[0].toBool());
    EXPECT_EQ(answer.toList()[1].toString(), u"Zeta De Pista Dos"_s);
    EXPECT_EQ(value.trimmed(), u"Zeta De Pista Dos"_s);
    EXPECT_TRUE(fixtureSongs().contains(u"Zeta De Pista Dos|"_s));
}

class SongsDelete : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }
};

TEST_F(SongsDelete, DeletingASongTakesItsTracksOffEveryDisc)
{
    const QStringList before = fixtureTracks();
    const int songsBefore = songCount();
    // "No" changes nothing.
    boxes.pushAnswer(false);
    clickSongItem(u"Borrar"_s);
    EXPECT_EQ(boxes.texts(),
        QStringList { u"Si borra esta Canción, se borrará en todos los discos en que aparezca. ¿Está seguro de "
                      u"querer eliminarla?\n\n'Zeta Canción', Compositor Uno"_s });
    EXPECT_EQ(fixtureTracks(), before);
    EXPECT_EQ(songCount(), songsBefore);

    // "Yes", with the Delete key of the grid.
    boxes.clear();
    boxes.pushAnswer(true);
    QTest::keyClick(songsWindow()->grid()->view(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(songCount(), songsBefore - 1);
    EXPECT_EQ(fixtureSongs(), (QStringList { u"ZETA CANCIÓN|Compositor Tres"_s, u"Zeta Sola|Compositor Dos"_s }));
    const QStringList expected = {
        u"ZZ01/03 Zeta Sola|Compositor Dos"_s,
        // The other song of the title keeps its track; so does the longer title.
        u"ZZ02/02 Zeta Canción|Compositor Tres"_s,
        u"ZZ03/01 Zeta Canción Larga|Compositor Uno"_s,
        u"ZZ03/02 ZETA SOLA|Compositor Dos"_s,
    };
    EXPECT_EQ(fixtureTracks(), expected);
    // The next song of the order is current.
    EXPECT_FALSE(songs().eof());
    EXPECT_NE(songs().recno(), songA);
}

TEST_F(SongsDelete, ASongOfItsOwnTitleLosesItsTracksInAnyCase)
{
    ASSERT_TRUE(songs().goTo(songS).ok());
    songsWindow()->grid()->refresh();
    boxes.pushAnswer(true);
    clickSongItem(u"Borrar"_s);
    const QStringList now = fixtureTracks();
    EXPECT_EQ(now.filter(u"Sola"_s, Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(now.size(), 6);
}

TEST_F(SongsDelete, DeletingTheLastSongOfTheOrderGoesToTheNewLast)
{
    dbf::Table& t = songs();
    ASSERT_TRUE(t.goBottom().ok());
    songsWindow()->grid()->refresh();
    const std::uint32_t last = t.recno();
    ASSERT_TRUE(t.skip(-1).ok());
    const std::uint32_t newLast = t.recno();
    ASSERT_TRUE(t.goTo(last).ok());
    boxes.pushAnswer(true);
    clickSongItem(u"Borrar"_s);
    EXPECT_EQ(t.recno(), newLast);
}

} // namespace
