// The songs form saves as every item form does: a song the disk refuses
// keeps the form open and is said in Spanish, and a composer renamed from
// the picker opened in the form reaches the song the form then saves.
#include "disk_full.h"
#include "songs_support.h"

#include "reference/refforms.h"

#include <QLineEdit>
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
        renameAuthorFromPicker(dlg, 107, composerA(), renamed);
        shown = edit(dlg, 101)->text().trimmed();
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(shown, renamed);
    ASSERT_TRUE(songs().goTo(songA).ok());
    EXPECT_EQ(text(songs(), "CAAUTOR"), renamed);
    EXPECT_EQ(openDialogs(), 0);
}

} // namespace
