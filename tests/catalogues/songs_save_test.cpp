// The songs form saves as every item form does: a song the disk refuses
// keeps the form open and is said in Spanish, and a composer renamed from
// the picker opened in the form reaches the song the form then saves.
#include "disk_full.h"
#include "songs_support.h"

#include "platform/kit/xbrowse.h"
#include "reference/refforms.h"

#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SongsSave : public songstest::SongsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnSongs()); }
};

TEST_F(SongsSave, ARefusedSongKeepsTheFormOpen)
{
    const QStringList before = fixtureSongs();
    const QStringList tracksBefore = fixtureTracks();
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        typeInto(edit(dlg, 100), u"Zeta Renombrada"_s);
        boxes.clear();
        {
            const testsupport::DiskFull full({ songs().path(), songs().indexPath() });
            click(dlg, nullptr, 1);
        }
        ASSERT_TRUE(dlg->isVisible());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().front().startsWith(u"No se ha podido guardar la ficha."_s))
            << boxes.texts().front().toStdString();
        EXPECT_TRUE(boxes.texts().front().contains(u"el disco está lleno"_s)) << boxes.texts().front().toStdString();
        EXPECT_EQ(edit(dlg, 100)->text().trimmed(), u"Zeta Renombrada"_s);
        EXPECT_EQ(fixtureSongs(), before);
        EXPECT_EQ(fixtureTracks(), tracksBefore);
        click(dlg, nullptr, 2);
    });
    EXPECT_EQ(fixtureSongs(), before);
    EXPECT_EQ(fixtureTracks(), tracksBefore);
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(SongsSave, AComposerRenamedFromThePickerReachesTheSong)
{
    // The real pickers and forms of the lists, with their cascades.
    reference::registerReferenceForms();
    const QString renamed = u"Compositor Uno Bis"_s;
    QString shown;
    withSongForm(u"Modificar"_s, [&](QDialog* dlg) {
        std::unique_ptr<bookstest::DialogWatch> form;
        bookstest::DialogWatch picker(u"DLG_TABLA_AUX"_s, [&](QDialog* pick) {
            activate(pick);
            auto* grid = pick->findChild<kit::TXBrowse*>();
            ASSERT_NE(grid, nullptr);
            form = std::make_unique<bookstest::DialogWatch>(u"AU_FORM"_s, [&](QDialog* au) {
                activate(au);
                EXPECT_EQ(edit(au, 100)->text().trimmed(), composerA());
                typeInto(edit(au, 100), renamed);
                testsupport::pressButton(au, 1);
            });
            QTest::keyClick(grid->view(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QTest::keyClick(grid->view(), Qt::Key_Escape);
        });
        click(dlg, nullptr, 107);
        shown = edit(dlg, 101)->text().trimmed();
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(shown, renamed);
    ASSERT_TRUE(songs().goTo(songA).ok());
    EXPECT_EQ(text(songs(), "CAAUTOR"), renamed);
    EXPECT_EQ(openDialogs(), 0);
}

} // namespace
