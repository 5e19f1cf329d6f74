// The songs form driven through the songs window: adding, changing and
// duplicating a song, a new title or composer reaching exactly the tracks of
// that song (not those of another song of the same title, nor a longer title
// that begins with it), the list of discs of the song, and the window
// guard's count afterwards.
#include "songs_support.h"

#include "platform/kit/ini.h"
#include "platform/kit/xbrowse.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SongsForm : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }
};

TEST_F(SongsForm, RenamingReachesTheSongsTracksOnEveryDiscOnly)
{
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Modificar una Canción"_s);
        typeInto(edit(dlg, 100), u"Zeta Nueva"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(boxes.texts(), QStringList());
    const QStringList expected = {
        u"ZZ01/01 Zeta Nueva|Compositor Uno"_s,
        u"ZZ01/02 Zeta Nueva|Compositor Uno"_s,
        u"ZZ01/03 Zeta Sola|Compositor Dos"_s,
        u"ZZ02/01 Zeta Nueva|Compositor Uno"_s,
        // The other song of the old title keeps its track.
        u"ZZ02/02 Zeta Canción|Compositor Tres"_s,
        u"ZZ03/01 Zeta Canción Larga|Compositor Uno"_s,
        u"ZZ03/02 ZETA SOLA|Compositor Dos"_s,
        u"ZZ03/05 Zeta Nueva|Compositor Uno"_s,
    };
    EXPECT_EQ(fixtureTracks(), expected);
    EXPECT_EQ(fixtureSongs(),
        (QStringList {
            u"ZETA CANCIÓN|Compositor Tres"_s, u"Zeta Nueva|Compositor Uno"_s, u"Zeta Sola|Compositor Dos"_s }));
    EXPECT_EQ(songs().recno(), songA);
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(SongsForm, TitleAndComposerInOneEditChangeBothInTheTracks)
{
    // A composer the list holds (its usage counter stays as it is).
    ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "C", "AUNOMBRE", u"Otro Compositor"_s, "AUNUMEJEM", 0));
    boxes.clear();
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Zeta Nueva"_s);
        typeInto(edit(dlg, 101), u"Otro Compositor"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(boxes.texts(), QStringList());
    const QStringList tracksNow = fixtureTracks();
    EXPECT_EQ(tracksNow.filter(u"Zeta Nueva|Otro Compositor"_s).size(), 4);
    EXPECT_TRUE(tracksNow.contains(u"ZZ02/02 Zeta Canción|Compositor Tres"_s));
    EXPECT_TRUE(tracksNow.contains(u"ZZ03/01 Zeta Canción Larga|Compositor Uno"_s));
    EXPECT_EQ(text(songs(), "CAAUTOR"), u"Otro Compositor"_s);
    // The usage counter of composers is not a song's business.
    EXPECT_EQ(counterOf("AU", "AUNOMBRE", u"Otro Compositor"_s, "AUNUMEJEM"), 0);
}

TEST_F(SongsForm, AComposerChangeOfASongOfItsOwnTitleReachesAllItsTracks)
{
    ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "C", "AUNOMBRE", u"Otro Compositor"_s, "AUNUMEJEM", 0));
    ASSERT_TRUE(songs().goTo(songS).ok());
    songsWindow()->grid()->refresh();
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 101), u"Otro Compositor"_s);
        click(dlg, nullptr, 1);
    });
    const QStringList now = fixtureTracks();
    // Both tracks of the title, whatever their case, and no other.
    EXPECT_TRUE(now.contains(u"ZZ01/03 Zeta Sola|Otro Compositor"_s));
    EXPECT_TRUE(now.contains(u"ZZ03/02 ZETA SOLA|Otro Compositor"_s));
    EXPECT_EQ(now.filter(u"Otro Compositor"_s).size(), 2);
}

TEST_F(SongsForm, CancellingOrChangingNothingElseLeavesTheTracks)
{
    const QStringList before = fixtureTracks();
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Zeta Nueva"_s);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(fixtureTracks(), before);
    EXPECT_EQ(text(songs(), "CATITULO"), shared());
    // Only the duration changed: the tracks stay as they are.
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 103), u"9:99"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(fixtureTracks(), before);
    EXPECT_EQ(text(songs(), "CADURACC"), u"9:99"_s);
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(SongsForm, EditingASongWhoseTitleOldDataHoldsTwiceIsNotRefused)
{
    // The second song of the shared title: the title check finds the first.
    ASSERT_TRUE(songs().goTo(songB).ok());
    songsWindow()->grid()->refresh();
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        // Leaving the unchanged title runs its check.
        typeInto(edit(dlg, 100), sharedOther());
        typeInto(edit(dlg, 103), u"5:55"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_EQ(songs().recno(), songB);
    EXPECT_EQ(text(songs(), "CADURACC"), u"5:55"_s);
}

TEST_F(SongsForm, AddAndDuplicateAppendOnlyWhenAccepted)
{
    const int before = songCount();
    withSongForm(u"Nueva"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Añadir una Canción"_s);
        EXPECT_EQ(songCount(), before); // nothing written while the form is open
        typeInto(edit(dlg, 100), u"123 Zeta Digitos"_s);
        typeInto(edit(dlg, 103), u"1:01"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(songCount(), before + 1);
    EXPECT_EQ(text(songs(), "CATITULO"), u"123 Zeta Digitos"_s);
    EXPECT_EQ(text(songs(), "CAINTERP"), QString());

    withSongForm(u"Nueva"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Zeta Descartada"_s);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(songCount(), before + 1);

    // Duplicating the song A: blank title, the rest copied, the performer too.
    ASSERT_TRUE(songs().goTo(songA).ok());
    songsWindow()->grid()->refresh();
    withSongForm(u"Duplicar"_s, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), u"Duplicar una Canción"_s);
        EXPECT_EQ(edit(dlg, 100)->text().trimmed(), QString());
        EXPECT_EQ(edit(dlg, 101)->text().trimmed(), composerA());
        typeInto(edit(dlg, 100), u"Zeta Copia"_s);
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(songCount(), before + 2);
    EXPECT_EQ(text(songs(), "CATITULO"), u"Zeta Copia"_s);
    EXPECT_EQ(text(songs(), "CAAUTOR"), composerA());
    EXPECT_EQ(text(songs(), "CAINTERP"), u"Intérprete Fijo"_s);
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(SongsForm, AnEmptyTitleIsRefusedAndTheFormStaysOpen)
{
    const int before = songCount();
    bool stillOpen = false;
    withSongForm(u"Nueva"_s, [&](QDialog* dlg) {
        // "&Aceptar" straight away, with the title never filled.
        click(dlg, nullptr, 1);
        stillOpen = dlg->isVisible();
        click(dlg, nullptr, 2);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(boxes.texts().contains(u"Es obligatorio rellenar este campo."_s))
        << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(songCount(), before);
}

TEST_F(SongsForm, TheListOfDiscsShowsTheTracksOfTheTitleAndIsLetGoAfterwards)
{
    ASSERT_TRUE(tracks().selectOrder("CDMUCODIGO").ok());
    ASSERT_TRUE(tracks().goTop().ok());
    const std::uint32_t trackBefore = tracks().recno();
    qint64 rows = -1;
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        auto* list = kit::findControl(dlg, 105)->findChild<kit::TXBrowse*>();
        ASSERT_NE(list, nullptr);
        rows = list->keyCount();
        testsupport::saveScreenshot(dlg->grab().toImage(), u"songs-form.png"_s);
        click(dlg, nullptr, 2);
    });
    // The four tracks of the title in any case, the other song's and the
    // longer title that begins with it.
    EXPECT_EQ(rows, 6);
    EXPECT_EQ(tracks().orderName(), "CDMUCODIGO");
    EXPECT_EQ(tracks().recno(), trackBefore);
    ASSERT_TRUE(tracks().selectOrder("CDCATITULO").ok());
    EXPECT_EQ(*tracks().keyCount(), static_cast<std::uint64_t>(trackCount()));
    // The list keeps its columns' state in the settings.
    EXPECT_FALSE(kit::PrivateProfile(ini).read(u"Browse"_s, u"CnExtDi-State"_s).value_or(QString()).isEmpty());
}

} // namespace
