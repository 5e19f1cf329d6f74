// A disc's code changed in its form while the track table refuses writes:
// the tracks follow the code whole or the disc keeps the code they carry.
// Whatever the form ends with, every track of the disc carries the code the
// disc is stored under, and no track is left under a code no disc has.
#include "discs_support.h"
#include "disk_full.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using discstest::Track;
namespace fs = std::filesystem;

namespace {

const QString kNewCode = u"ZMOVIDO"_s;

struct MoveCase {
    const char* name;
    bool dataFileToo; // candisc.dbf refuses too, not only its index
    bool lifted; // the disk takes writes again once the code has been left
};
std::ostream& operator<<(std::ostream& os, const MoveCase& c) { return os << c.name; }

class DiscCodeMove : public discstest::DiscsAppTest, public ::testing::WithParamInterface<MoveCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }

    std::vector<fs::path> trackFiles(bool dataFileToo) const
    {
        std::vector<fs::path> files { trackTable().indexPath() };
        if (dataFileToo)
            files.push_back(trackTable().path());
        return files;
    }
};

class DiscCodeMoveJournal : public discstest::DiscsAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnDiscs(12)); }
};

TEST_P(DiscCodeMove, TheTracksEndUnderTheCodeTheDiscIsStoredUnder)
{
    const MoveCase& c = GetParam();
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const QStringList songs = songsOf(tracks(), disc);
    ASSERT_FALSE(songs.isEmpty());
    ASSERT_TRUE(songsOf(tracks(), kNewCode).isEmpty());

    bool codeRefused = false;
    int refused = 0;
    int saidWhileFull = 0;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        auto full = std::make_unique<testsupport::DiskFull>(trackFiles(c.dataFileToo));
        boxes.clear();
        typeInto(edit(dlg, 101), kNewCode);
        saidWhileFull = static_cast<int>(boxes.texts().size());
        codeRefused = edit(dlg, 101)->hasFocus();
        refused = full->refused();
        if (c.lifted)
            full.reset();
        click(dlg, nullptr, 1);
        if (dlg->isVisible())
            click(dlg, nullptr, 2);
        full.reset();
    });
    ASSERT_GT(refused, 0);
    // The refusal is told, with the track table's file.
    ASSERT_GT(saidWhileFull, 0);
    EXPECT_TRUE(boxes.texts().front().contains(u"candisc"_s)) << boxes.texts().join(u" | "_s).toStdString();
    // The code is not taken while the tracks cannot follow it.
    EXPECT_TRUE(codeRefused);

    // As the files hold them once the program has closed (read without
    // the track index, which the failed write may have left to rebuild):
    // the disc kept the code its tracks carry, and no track of it was left
    // under a code no disc has.
    closeApp();
    const QStringList codes = discCodesInFolder();
    EXPECT_TRUE(codes.contains(disc));
    EXPECT_FALSE(codes.contains(kNewCode));
    const std::vector<Track> after = tracksInFolder(false);
    EXPECT_EQ(songsOf(after, disc), songs);
    for (const Track& t : after) {
        if (!t.code.isEmpty()) {
            EXPECT_TRUE(codes.contains(t.code, Qt::CaseInsensitive))
                << t.code.toStdString() << " " << t.song.toStdString();
        }
    }
}

const MoveCase kMoveCases[] = {
    { "TheIndexRefusesOnce", false, true },
    { "TheIndexRefusesThrough", false, false },
    { "TheDiskIsFull", true, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, DiscCodeMove, ::testing::ValuesIn(kMoveCases),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The journal that keeps the form's track moves cannot be written: the code
// is refused before any track moves, and the box names the journal's file
// with the disk's own cause.
TEST_F(DiscCodeMoveJournal, AJournalThatCannotBeWrittenIsNamed)
{
    const QString disc = pickDisc();
    ASSERT_NO_FATAL_FAILURE(goToDisc(disc));
    const QStringList songs = songsOf(tracks(), disc);
    ASSERT_FALSE(songs.isEmpty());

    bool codeRefused = false;
    int refused = 0;
    withDiscForm(u"Modificar"_s, [&](QDialog* dlg) {
        {
            const testsupport::DiskFull full({ data / "pistas.pendiente.tmp" });
            boxes.clear();
            typeInto(edit(dlg, 101), kNewCode);
            codeRefused = edit(dlg, 101)->hasFocus();
            refused = full.refused();
        }
        click(dlg, nullptr, 2);
    });
    ASSERT_GT(refused, 0);
    EXPECT_TRUE(codeRefused);
    ASSERT_FALSE(boxes.texts().isEmpty());
    const QString said = boxes.texts().front();
    EXPECT_TRUE(said.contains(u"\"pistas.pendiente\""_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"disco está lleno"_s) || said.contains(u"espacio"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"uno de ellos"_s)) << said.toStdString();
    EXPECT_EQ(songsOf(tracks(), disc), songs);
    EXPECT_FALSE(fs::exists(data / "pistas.pendiente"));
}

} // namespace
