// The song picker (`CNTABAUX`) as a disc's track form opens it: the four
// values it hands back, nothing when cancelled, its keys and buttons running
// the songs' own commands, and the window guard's count through nested
// pickers and forms.
#include "songs_support.h"

#include "platform/kit/ini.h"
#include "platform/kit/xbrowse.h"

#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SongsPicker : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }

    static kit::TXBrowse* gridOf(QDialog* dlg) { return dlg->findChild<kit::TXBrowse*>(); }

    // Opens the picker over `title` and acts on it; returns its answer.
    QVariant pick(const QString& title, const std::function<void(QDialog*)>& act)
    {
        QVariant answer;
        testsupport::driveModal(
            [&] {
                answer = callEntry(u"CNTABAUX"_s, { title, u"composer"_s, u"duration"_s, u"language"_s });
            },
            [&](QDialog* dlg) {
                activate(dlg);
                EXPECT_EQ(dlg->objectName(), u"DLG_TABLA_AUX"_s);
                EXPECT_EQ(dlg->windowTitle(), u"Selección de Canciones"_s);
                EXPECT_EQ(openDialogs(), 1);
                act(dlg);
            });
        QCoreApplication::processEvents();
        return answer;
    }
};

TEST_F(SongsPicker, HandsBackTheFourValuesOfThePickedSong)
{
    const QVariant answer = pick(single(), [&](QDialog* dlg) {
        // It starts on the song the field names.
        EXPECT_EQ(songs().recno(), songS);
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(answer.toList(), (QVariantList { single(), composerS(), u"2:05"_s, language() }));
    EXPECT_EQ(openDialogs(), 0);

    // Moving in the grid picks another song; a double click accepts too.
    const QVariant moved = pick(shared(), [&](QDialog* dlg) {
        EXPECT_EQ(songs().recno(), songA);
        QTest::keyClick(gridOf(dlg)->view(), Qt::Key_Down);
        EXPECT_EQ(songs().recno(), songB);
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(moved.toList(), (QVariantList { sharedOther(), composerB(), u"4:00"_s, language() }));
}

TEST_F(SongsPicker, CancelOrEscHandsBackNothing)
{
    songsWindow()->selectTab(3);
    EXPECT_TRUE(pick(shared(), [](QDialog* dlg) { testsupport::pressButton(dlg, 2); }).isNull());
    EXPECT_TRUE(pick(shared(), [&](QDialog* dlg) { QTest::keyClick(gridOf(dlg)->view(), Qt::Key_Escape); }).isNull());
    EXPECT_EQ(openDialogs(), 0);
    // The songs' order is the window's again; the grid's state is kept.
    EXPECT_EQ(songs().orderName(), "COMPOSITOR");
    EXPECT_FALSE(kit::PrivateProfile(ini).read(u"Browse"_s, u"CnAux-State"_s).value_or(QString()).isEmpty());
}

TEST_F(SongsPicker, NewSongFromThePickerCountsBothDialogsAndComesBackToOne)
{
    const int before = songCount();
    int insideForm = -1;
    int backInPicker = -1;
    const QVariant answer = pick(shared(), [&](QDialog* dlg) {
        // "&Nueva", then the form of a new song, accepted.
        auto* add = dlg->findChild<QPushButton*>(u"id410"_s);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), u"&Nueva"_s);
        testsupport::driveModal([&] { testsupport::pressButton(dlg, 410); },
            [&](QDialog* form) {
                activate(form);
                insideForm = openDialogs();
                EXPECT_EQ(form->windowTitle(), u"Añadir una Canción"_s);
                typeInto(edit(form, 100), u"Zeta Desde El Selector"_s);
                click(form, nullptr, 1);
            });
        backInPicker = openDialogs();
        // The new song is current in the picker: accepting picks it.
        testsupport::pressButton(dlg, 1);
    });
    EXPECT_EQ(insideForm, 2);
    EXPECT_EQ(backInPicker, 1);
    EXPECT_EQ(openDialogs(), 0);
    EXPECT_EQ(songCount(), before + 1);
    ASSERT_EQ(answer.toList().size(), 4);
    EXPECT_EQ(answer.toList()[0].toString(), u"Zeta Desde El Selector"_s);
}

TEST_F(SongsPicker, ALetterOrBuscarOpensTheTitleSearch)
{
    QString prompt, typed;
    pick(shared(), [&](QDialog* dlg) {
        testsupport::driveModal([&] { QTest::keyClick(gridOf(dlg)->view(), Qt::Key_S); },
            [&](QDialog* search) {
                EXPECT_EQ(search->objectName(), u"DLG_BUSCAR"_s);
                EXPECT_EQ(openDialogs(), 2);
                prompt = kit::findControl(search, 20)->property("text").toString();
                typed = search->findChild<QLineEdit*>(u"id101"_s)->text();
                testsupport::pressButton(search, 2);
            });
        QString buttonPrompt;
        testsupport::driveModal([&] { testsupport::pressButton(dlg, 413); },
            [&](QDialog* search) {
                buttonPrompt = kit::findControl(search, 20)->property("text").toString();
                testsupport::pressButton(search, 2);
            });
        EXPECT_EQ(buttonPrompt, u"Introduzca el Título de la Canción"_s);
        // The picker keeps its order of titles.
        EXPECT_EQ(songs().orderName(), "TITULO");
        testsupport::pressButton(dlg, 2);
    });
    EXPECT_EQ(prompt, u"Introduzca el Título de la Canción"_s);
    EXPECT_TRUE(typed.startsWith(u"S"_s));
    EXPECT_EQ(openDialogs(), 0);
}

} // namespace
