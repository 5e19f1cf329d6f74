// The tracks of a disc through the disc form, as a user edits them: every
// mode ("Nuevo", "Modificar", "Duplicar") accepted and cancelled, with the
// code left alone, changed, refused or emptied after a track was added, and
// candisc.dbf read back once the program has closed. The tracks of the disc
// edited and of every other disc must end as the form's outcome says, and
// never elsewhere.
#include "catalogues/canciones.h"
#include "discs_support.h"
#include "reference/refforms.h"
#include "shell/common.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using discstest::Track;

namespace {

enum class CodeStep { Unchanged, Changed, Refused, Emptied };

struct TrackCase {
    const char* name;
    const char16_t* item; // the window's command
    bool accept;
    CodeStep code;
};

std::ostream& operator<<(std::ostream& os, const TrackCase& c) { return os << c.name; }

const QString kNewCode = u"ZNUEVO"_s;
const QString kSong = u"Cancion del Caso"_s;
const QString kTitle = u"Titulo del Caso"_s;

class DiscTracks : public discstest::DiscsAppTest, public ::testing::WithParamInterface<TrackCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }
};

TEST_P(DiscTracks, EndAsTheFormSays)
{
    const TrackCase& c = GetParam();
    const bool editing = QString::fromUtf16(c.item) == u"Modificar"_s;
    const QString disc = pickDisc();
    const QString other = pickDisc({ disc });
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const std::vector<Track> before = tracks();
    const QStringList discSongs = songsOf(before, disc);
    const QStringList otherSongs = songsOf(before, other);
    ASSERT_FALSE(discSongs.isEmpty());
    ASSERT_FALSE(otherSongs.isEmpty());
    ASSERT_TRUE(songsOf(before, kNewCode).isEmpty());

    QString formCode;
    withDiscForm(QString::fromUtf16(c.item), [&](QDialog* dlg) {
        formCode = edit(dlg, 101)->text().trimmed();
        ASSERT_FALSE(formCode.isEmpty());
        if (editing) {
            EXPECT_EQ(formCode, disc);
        } else {
            EXPECT_NE(formCode, disc);
        }
        addTrack(dlg, u"7"_s, kSong);
        QStringList owned = editing ? discSongs : QStringList();
        owned << kSong;
        owned.sort();
        EXPECT_EQ(songsOf(tracks(), formCode), owned);

        switch (c.code) {
        case CodeStep::Unchanged:
            break;
        case CodeStep::Changed:
            typeInto(edit(dlg, 101), kNewCode);
            EXPECT_EQ(songsOf(tracks(), kNewCode), owned);
            break;
        case CodeStep::Refused:
            boxes.clear();
            typeInto(edit(dlg, 101), other);
            EXPECT_TRUE(boxes.texts().contains(u"Código de disco ya registrado."_s))
                << boxes.texts().join(u'|').toStdString();
            // Nothing moved to the other disc, nor away from this one.
            EXPECT_EQ(songsOf(tracks(), other), otherSongs);
            EXPECT_EQ(songsOf(tracks(), formCode), owned);
            typeInto(edit(dlg, 101), kNewCode);
            EXPECT_EQ(songsOf(tracks(), kNewCode), owned);
            break;
        case CodeStep::Emptied:
            boxes.clear();
            typeInto(edit(dlg, 101), QString());
            EXPECT_EQ(boxes.texts().size(), 1);
            EXPECT_EQ(songsOf(tracks(), formCode), owned);
            EXPECT_TRUE(songsOf(tracks(), QString()) == songsOf(before, QString()));
            typeInto(edit(dlg, 101), formCode);
            break;
        }
        typeInto(edit(dlg, 100), kTitle);
        click(dlg, nullptr, c.accept ? 1 : 2);
    });

    const bool moved = c.code == CodeStep::Changed || c.code == CodeStep::Refused;
    const QString finalCode = moved ? kNewCode : formCode;
    const std::vector<Track> after = closeAndReadTracks();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(songsOf(after, other), otherSongs);

    QStringList withNew = discSongs;
    withNew << kSong;
    withNew.sort();
    if (editing) {
        if (c.accept) {
            EXPECT_EQ(songsOf(after, finalCode), withNew);
            if (moved) {
                EXPECT_TRUE(songsOf(after, disc).isEmpty());
            }
            for (const Track& t : tracksOf(after, finalCode))
                EXPECT_EQ(t.disc, kTitle) << t.song.toStdString();
        } else {
            // Back on the stored code; the track added while editing stays.
            EXPECT_EQ(songsOf(after, disc), withNew);
            EXPECT_TRUE(songsOf(after, kNewCode).isEmpty());
            for (const Track& t : tracksOf(after, disc))
                EXPECT_NE(t.disc, kTitle);
        }
        return;
    }
    // A new or duplicated disc never touches the tracks of the disc it started from.
    EXPECT_EQ(songsOf(after, disc), discSongs);
    if (c.accept) {
        const std::vector<Track> mine = tracksOf(after, finalCode);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].song, kSong);
        EXPECT_EQ(mine[0].disc, kTitle);
        EXPECT_EQ(mine[0].order, u"07"_s);
    } else {
        EXPECT_TRUE(songsOf(after, formCode).isEmpty());
        EXPECT_TRUE(songsOf(after, kNewCode).isEmpty());
    }
}

const TrackCase kCases[] = {
    { "AddAcceptUnchanged", u"Nuevo", true, CodeStep::Unchanged },
    { "AddAcceptChanged", u"Nuevo", true, CodeStep::Changed },
    { "AddAcceptRefused", u"Nuevo", true, CodeStep::Refused },
    { "AddAcceptEmptied", u"Nuevo", true, CodeStep::Emptied },
    { "AddCancelUnchanged", u"Nuevo", false, CodeStep::Unchanged },
    { "AddCancelChanged", u"Nuevo", false, CodeStep::Changed },
    { "AddCancelRefused", u"Nuevo", false, CodeStep::Refused },
    { "AddCancelEmptied", u"Nuevo", false, CodeStep::Emptied },
    { "EditAcceptUnchanged", u"Modificar", true, CodeStep::Unchanged },
    { "EditAcceptChanged", u"Modificar", true, CodeStep::Changed },
    { "EditAcceptRefused", u"Modificar", true, CodeStep::Refused },
    { "EditAcceptEmptied", u"Modificar", true, CodeStep::Emptied },
    { "EditCancelUnchanged", u"Modificar", false, CodeStep::Unchanged },
    { "EditCancelChanged", u"Modificar", false, CodeStep::Changed },
    { "EditCancelRefused", u"Modificar", false, CodeStep::Refused },
    { "EditCancelEmptied", u"Modificar", false, CodeStep::Emptied },
    { "DupAcceptUnchanged", u"Duplicar", true, CodeStep::Unchanged },
    { "DupAcceptChanged", u"Duplicar", true, CodeStep::Changed },
    { "DupAcceptRefused", u"Duplicar", true, CodeStep::Refused },
    { "DupAcceptEmptied", u"Duplicar", true, CodeStep::Emptied },
    { "DupCancelUnchanged", u"Duplicar", false, CodeStep::Unchanged },
    { "DupCancelChanged", u"Duplicar", false, CodeStep::Changed },
    { "DupCancelRefused", u"Duplicar", false, CodeStep::Refused },
    { "DupCancelEmptied", u"Duplicar", false, CodeStep::Emptied },
};

class TrackSong : public discstest::DiscsAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }
};

TEST_F(TrackSong, ASongAddedOnTheSpotBringsItsComposerDurationAndLanguage)
{
    // The title check added the song through its form, and hands it back
    // whole, as the songs module does.
    defineEntry(u"CNCLAVE"_s, [](const QVariantList& args) {
        return QVariant(
            QVariantList { true, args.value(0).toString().trimmed(), u"Compositora Nueva"_s, u"4:05"_s, u"Francés"_s });
    });
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        addTrack(dlg, u"9"_s, u"Cancion Recien Dada"_s);
        click(dlg, nullptr, 1);
    });
    dbf::Table& t = trackTable();
    bool found = false;
    for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
        if (textOf(t, "CDCATITULO") != u"Cancion Recien Dada"_s)
            continue;
        found = true;
        EXPECT_EQ(textOf(t, "CDMUCODIGO"), disc);
        EXPECT_EQ(textOf(t, "CDCAAUTOR"), u"Compositora Nueva"_s);
        EXPECT_EQ(textOf(t, "CDCADURACC"), u"4:05"_s);
        EXPECT_EQ(textOf(t, "CDCAIDIOMA"), u"Francés"_s);
    }
    EXPECT_TRUE(found);
}

// Renaming the composer from the picker opened in a track form: the
// cascade rewrites every track of the composer, the one in the form too,
// and the form, where the composer was left as it was, saves the new name.
TEST_F(TrackSong, AComposerRenamedFromTheTrackFormsPickerReachesTheTrack)
{
    // The real pickers and forms of the lists, with their cascades.
    reference::registerReferenceForms();
    const QString composer = u"Compositor del Caso"_s;
    const QString renamed = u"Compositor del Caso Bis"_s;
    ASSERT_NO_FATAL_FAILURE(addEntry("AU", "AUCATEGOR", "C", "AUNOMBRE", composer, "AUNUMEJEM", 0));
    const QString disc = pickDisc();
    dbf::Table& t = trackTable();
    for (auto s = t.goTop(); s.ok() && !t.eof(); s = t.skip(1)) {
        if (textOf(t, "CDMUCODIGO") != disc)
            continue;
        ASSERT_TRUE(t.putText("CDCAAUTOR", kit::toAnsi(composer)).ok());
        ASSERT_TRUE(t.commit().ok());
    }
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    QString shown;
    const auto composers = [&] {
        return rows<QString>(t, [](dbf::Table& r) { return textOf(r, "CDCAAUTOR") + u'|' + textOf(r, "CDMUCODIGO"); });
    };
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), 102, [&](QDialog* cd) {
            EXPECT_EQ(edit(cd, 105)->text().trimmed(), composer);
            renameAuthorFromPicker(cd, 110, composer, renamed);
            shown = edit(cd, 105)->text().trimmed();
            click(cd, nullptr, 1);
        });
        click(dlg, nullptr, 1);
    });
    EXPECT_EQ(shown, renamed);
    const std::vector<QString> read = composers();
    const QStringList all(read.begin(), read.end());
    EXPECT_FALSE(all.contains(composer + u'|' + disc)) << all.join(u' ').toStdString();
    EXPECT_TRUE(all.contains(renamed + u'|' + disc)) << all.join(u' ').toStdString();
}

// The song picker opens under the track form's title field, as every
// picker opens under its field.
TEST_F(TrackSong, ThePickerOpensUnderTheTitleField)
{
    registerSongsEntries(); // the songs module's own picker
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    QPoint shownAt, expected;
    bool picked = false;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), 102, [&](QDialog* cd) {
            QLineEdit* title = edit(cd, 104);
            ASSERT_NE(title, nullptr);
            testsupport::driveModal([&] { click(cd, nullptr, 109); },
                [&](QDialog* picker) {
                    picked = true;
                    EXPECT_EQ(picker->objectName(), u"DLG_TABLA_AUX"_s);
                    shownAt = picker->pos();
                    expected = ADJUSTWND(title, picker->width(), picker->height());
                    testsupport::pressButton(picker, 2);
                });
            click(cd, nullptr, 2);
        });
        click(dlg, nullptr, 2);
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(shownAt, expected);
}

// A title check or picker nobody defined is a fault of the wiring: it is
// reported, the title is not taken as checked, and the picker hands back
// nothing.
TEST_F(TrackSong, AMissingSongCheckOrPickerIsReportedNotTakenAsDone)
{
    QStringList reported;
    const UndefinedEntryHandler previous = setUndefinedEntryHandler([&](const QString& name) { reported << name; });
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const std::vector<Track> before = tracks();
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            typeInto(edit(cd, 103), u"5"_s);
            undefineEntry(u"CNTABAUX"_s);
            click(cd, nullptr, 109);
            EXPECT_EQ(reported, QStringList { u"CNTABAUX"_s });
            EXPECT_TRUE(edit(cd, 104)->text().trimmed().isEmpty());
            reported.clear();
            undefineEntry(u"CNCLAVE"_s);
            typeInto(edit(cd, 104), u"Cancion Sin Comprobar"_s);
            EXPECT_EQ(reported, QStringList { u"CNCLAVE"_s });
            // Refused: the title field keeps the focus.
            EXPECT_EQ(QApplication::focusWidget(), edit(cd, 104));
            click(cd, nullptr, 2);
        });
        click(dlg, nullptr, 2);
    });
    setUndefinedEntryHandler(previous);
    EXPECT_EQ(songsOf(tracks(), disc), songsOf(before, disc));
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscTracks, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

} // namespace
