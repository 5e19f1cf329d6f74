// A disc form left open with its code changed (its tracks already moved to
// the new code) when the program is ended from outside: by SIGTERM (a
// log-out), which cancels the form as its Cancel button would before the
// tables are closed, or by SIGKILL (a power cut, a forced end), after which
// the next start, or a re-index, puts the tracks back under the code the
// disc still stores and the start says so. Killed once the disc was saved
// under the new code, before the tracks' journal was removed, the tracks
// are where they belong: nothing moves and nothing is said. The ended
// program is a child process (this test program again, running only the
// child's test).
#include "catalogues/pistas.h"
#include "discs_support.h"
#include "power_cut.h"
#include "reference/cascade.h"
#include "reference/integrityplan.h"
#include "shell/app.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

const char* kChildFolder = "KESTROVA_DISC_KILLED_FOLDER";
const char* kChildDisc = "KESTROVA_DISC_KILLED_CODE";
const char* kChildHow = "KESTROVA_DISC_KILLED_HOW";
const char* kChildInTrackForm = "KESTROVA_DISC_KILLED_IN_TRACK_FORM";
const char* kChildSaves = "KESTROVA_DISC_KILLED_SAVES";
const char* kChildAdds = "KESTROVA_DISC_KILLED_ADDS";
const QString kAddedTitle = u"Disco Nuevo Guardado"_s;
const QString kAddedSong = u"Cancion Del Disco Nuevo"_s;
const QString kNewCode = u"ZNOGUARDA"_s;
const char* kJournal = "pistas.pendiente";

class DiscFormChild : public discstest::DiscsAppTest { };

// The child: the program over the parent's folder, a disc's form with a
// new code typed and left (the tracks move at once), then killed there, or
// left waiting for the parent's SIGTERM; or a disc accepted under the new
// code (a new disc with a track added, or the disc edited), killed as the
// tracks' journal is about to be removed.
TEST_F(DiscFormChild, EndedWithTheCodeChanged)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by DiscFormEnded";
    const QString disc = qEnvironmentVariable(kChildDisc);
    const bool terminated = qEnvironmentVariable(kChildHow) == u"term"_s;
    const bool inTrackForm = qEnvironmentVariableIsSet(kChildInTrackForm);
    const bool saves = qEnvironmentVariableIsSet(kChildSaves);
    const bool adding = qEnvironmentVariableIsSet(kChildAdds);
    folder = parentFolder;
    ini = folder + u"kestrova.ini"_s;
    ASSERT_NO_FATAL_FAILURE(start());
    if (terminated)
        closeTablesOnTermination();
    ASSERT_NO_FATAL_FAILURE(pressRibbonButton(u"Discos"_s));
    ASSERT_NE(discWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    withDiscForm(adding ? u"Nuevo"_s : u"Modificar"_s, [&](QDialog* dlg) {
        discPage(dlg, 4);
        if (adding)
            typeInto(edit(dlg, 100), kAddedTitle);
        typeInto(edit(dlg, 101), kNewCode);
        if (adding)
            addTrack(dlg, u"1"_s, kAddedSong);
        std::printf("tracks under the new code: %d\n", int(songsOf(tracks(), kNewCode).size()));
        if (saves) {
            testsupport::PowerCut::killBeforeRemoving(tracks::pendingPath());
            std::fputs("the code is changed\n", stdout);
            std::fflush(stdout);
            click(dlg, nullptr, 1);
            return; // reached only when the journal was never removed
        }
        auto ended = [&] {
            std::fputs("the code is changed\n", stdout);
            std::fflush(stdout);
            if (!terminated)
                std::raise(SIGKILL);
            // The form waits for the parent's SIGTERM.
        };
        if (!inTrackForm) {
            ended();
            return;
        }
        // A new track's form open over the disc form, its order typed.
        withDialogOf(dlg, discPage(dlg, 4), 101, [&](QDialog* cd) {
            typeInto(edit(cd, 103), u"9"_s);
            ended();
        });
    });
    testsupport::waitToBeEnded();
    ADD_FAILURE() << "the program was not ended";
}

struct EndCase {
    const char* name;
    bool terminated; // SIGTERM; otherwise SIGKILL
    bool reindex; // the pending journal meets a re-index rather than a start
    bool inTrackForm = false; // ended with a new track's form open too
    bool saved = false; // killed once the disc was saved under the new code
    bool adding = false; // a new disc with a track added, rather than an edit
};

std::ostream& operator<<(std::ostream& os, const EndCase& c) { return os << c.name; }

class DiscFormEnded : public discstest::DiscsAppTest, public ::testing::WithParamInterface<EndCase> {
protected:
    DiscFormEnded()
    {
        reference::registerReferenceEntries();
        reference::registerIntegrity(); // the re-index's pass
    }
};

TEST_P(DiscFormEnded, TheTracksStayWithTheStoredCode)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOnDiscs(12));
    const QString disc = pickDisc();
    const QStringList songs = songsOf(tracks(), disc);
    ASSERT_FALSE(songs.isEmpty());
    ASSERT_TRUE(songsOf(tracks(), kNewCode).isEmpty());
    closeApp();

    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildFolder), folder);
    env.insert(QString::fromLatin1(kChildDisc), disc);
    env.insert(QString::fromLatin1(kChildHow), c.terminated ? u"term"_s : u"kill"_s);
    if (c.inTrackForm)
        env.insert(QString::fromLatin1(kChildInTrackForm), u"1"_s);
    if (c.saved)
        env.insert(QString::fromLatin1(kChildSaves), u"1"_s);
    if (c.adding)
        env.insert(QString::fromLatin1(kChildAdds), u"1"_s);
    // What the new code holds once the form has moved or added its tracks.
    const QStringList moved = c.adding ? QStringList { kAddedSong } : songs;
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(child, u"DiscFormChild.EndedWithTheCodeChanged"_s, env, folder + u"child-tmp"_s);
    QString output;
    while (!output.contains(u"the code is changed"_s) && child.waitForReadyRead(120000))
        output += QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_TRUE(output.contains(u"the code is changed"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"tracks under the new code: %1"_s.arg(moved.size()))) << output.toStdString();
    if (c.terminated)
        child.terminate();
    ASSERT_TRUE(child.waitForFinished(60000));
    output += QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    // Ended by SIGTERM, the form was cancelled before the tables closed:
    // nothing is left to finish. Killed, the journal waits.
    EXPECT_EQ(fs::exists(data / kJournal), !c.terminated);
    // Killed after the save: the disc is stored under the new code.
    EXPECT_EQ(discCodesInFolder().contains(kNewCode), c.saved);

    if (c.reindex) {
        // The journal meets a re-index in a running program (its start-up
        // did not see it): the re-index finishes it first.
        const QString journal = QString::fromStdString((data / kJournal).string());
        const QString aside = journal + u".aparte"_s;
        ASSERT_TRUE(QFile::rename(journal, aside));
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(songsOf(tracksInFolder(), kNewCode), moved); // as the kill left them
        ASSERT_TRUE(QFile::rename(aside, journal));
        EXPECT_TRUE(callEntry(u"UT_INDEXAR"_s, { false }, false).toBool())
            << boxes.texts().join(u" | "_s).toStdString();
    } else {
        ASSERT_NO_FATAL_FAILURE(start(false));
        if (c.terminated || c.saved) {
            // Nothing was mended: nothing is said.
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u" | "_s).toStdString();
        } else {
            ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u" | "_s).toStdString();
            const kit::MessageRequest& box = boxes.requests().front();
            EXPECT_EQ(box.kind, kit::MessageKind::Info);
            // Given back to the disc edited, or taken away from the new disc.
            EXPECT_TRUE(box.text.contains(c.adding ? u"se han quitado las canciones añadidas"_s : disc))
                << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(kNewCode)) << box.text.toStdString();
        }
    }
    EXPECT_FALSE(fs::exists(data / kJournal));
    const std::vector<discstest::Track> after = closeAndReadTracks();
    if (c.saved) {
        // Where the saved form put them.
        EXPECT_EQ(songsOf(after, kNewCode), moved);
        EXPECT_EQ(songsOf(after, disc), c.adding ? songs : QStringList());
        return;
    }
    EXPECT_EQ(songsOf(after, disc), songs);
    EXPECT_TRUE(songsOf(after, kNewCode).isEmpty());
}

const EndCase kEndCases[] = {
    { "TerminatedCancelsTheForm", true, false },
    { "KilledIsPutBackAtTheNextStart", false, false },
    { "KilledIsPutBackByAReindex", false, true },
    // No blank track is left by the new track's form, which appends only
    // when accepted.
    { "TerminatedInTheTrackForm", true, false, true },
    { "KilledInTheTrackForm", false, false, true },
    // A new disc with a track added, never saved: the track goes.
    { "KilledWithANewDiscOpen", false, false, false, false, true },
    // Killed between the disc's save and the journal's removal.
    { "KilledAfterTheSaveAtTheNextStart", false, false, false, true },
    { "KilledAfterTheSaveByAReindex", false, true, false, true },
    { "KilledAfterANewDiscsSave", false, false, false, true, true },
};

INSTANTIATE_TEST_SUITE_P(Cases, DiscFormEnded, ::testing::ValuesIn(kEndCases),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
