// An integrity pass killed between two of its walks: the counters were set
// to 0 and the loan book emptied, the books' and the discs' walks committed
// their share, and nothing of the next walk was written, so no index bears
// the "being changed" mark. The next start must find the pass owed, run it
// again and say so; the data then equal those of one whole run. The killed
// pass is a child process (this test program again, running only the
// child's test).
#include "data/integrity.h"
#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/startrepair.h"
#include "platform/dbf/workareas.h"
#include "program_fixture.h"
#include "reference/cascade.h"
#include "reference/integrityplan.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

const char* kChildData = "KESTROVA_PASS_KILLED_DATA";
constexpr int kWalksDone = 2; // the books' and the discs'

// Every record of every indexed table, as the files hold them.
std::map<std::string, std::vector<std::string>> tablesOf(const fs::path& path)
{
    std::map<std::string, std::vector<std::string>> out;
    dbf::WorkAreas areas;
    for (const data::TableDef& def : data::tables()) {
        if (!def.hasIndex())
            continue;
        EXPECT_TRUE(areas.open(path, def.file, def.alias).ok()) << def.file;
        dbf::Table* t = areas.find(def.alias);
        if (!t)
            continue;
        auto& rows = out[std::string(def.file)];
        for (std::uint32_t r = 1; r <= t->lastRec(); ++r) {
            EXPECT_TRUE(t->goTo(r).ok());
            rows.emplace_back(t->record());
        }
    }
    EXPECT_TRUE(areas.closeAll().ok());
    return out;
}

std::size_t liveLoans(const fs::path& path)
{
    auto t = dbf::Table::open(path / "notas.dbf");
    EXPECT_TRUE(t.ok());
    if (!t.ok())
        return 0;
    std::size_t n = 0;
    for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
        EXPECT_TRUE((*t)->goTo(r).ok());
        n += (*t)->deleted() ? 0 : 1;
    }
    EXPECT_TRUE((*t)->close().ok());
    return n;
}

class PassKilled : public testsupport::ProgramTest {
protected:
    PassKilled()
    {
        registerDataLayer();
        reference::registerReferenceEntries();
        reference::registerIntegrity();
        DB_SETUP();
    }
};

// The child: the pass over the parent's folder, killed once the discs'
// walk has committed, before the next walk writes anything.
TEST_F(PassKilled, ChildDiesBetweenTwoWalks)
{
    const QString parentData = qEnvironmentVariable(kChildData);
    if (parentData.isEmpty())
        GTEST_SKIP() << "run by APassKilledBetweenTwoWalksIsRunAgainAtTheNextStart";
    data::integrity::Hooks hooks;
    hooks.passDone = [](int done) {
        if (done == kWalksDone) {
            std::fputs("killed between two walks\n", stdout);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    };
    auto run = data::integrity::runOnFolder(parentData.toStdString(), reference::integrityPlan(), hooks);
    ADD_FAILURE() << "the pass was not killed: " << run.status().toString();
}

TEST_F(PassKilled, APassKilledBetweenTwoWalksIsRunAgainAtTheNextStart)
{
    if (qEnvironmentVariableIsSet(kChildData))
        GTEST_SKIP();
    makeData(300);
    // What one whole run makes of the same folder.
    const fs::path clean = dir / "entera";
    fs::create_directories(clean);
    for (const auto& entry : fs::directory_iterator(data))
        fs::copy(entry.path(), clean / entry.path().filename());
    ASSERT_TRUE(data::integrity::runOnFolder(clean, reference::integrityPlan()).ok());
    const auto whole = tablesOf(clean);
    const std::size_t loans = liveLoans(clean);
    ASSERT_GT(loans, 0u);

    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildData), QString::fromStdString(data.string()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(child, u"PassKilled.ChildDiesBetweenTwoWalks"_s, env, folder + u"child-tmp"_s);
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    ASSERT_TRUE(output.contains(u"killed between two walks"_s)) << output.toStdString();
    // What the kill left: no index marked, part of the loans.
    ASSERT_TRUE(indexesLeftChanging(data).isEmpty());
    ASSERT_LT(liveLoans(data), loans);

    start(false);

    ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u"\n---\n"_s).toStdString();
    const kit::MessageRequest& box = boxes.requests().front();
    EXPECT_EQ(box.kind, kit::MessageKind::Info);
    EXPECT_EQ(box.text,
        u"Kestrova se detuvo la última vez mientras modificaba los datos (un cierre forzado, un corte de luz...). "
        u"Antes de empezar se ha reparado lo que quedó a medias:\r\n\r\n- se ha vuelto a hacer la comprobación de "
        u"la integridad de los datos, que quedó a medias: se han vuelto a contar los usos de cada nombre de las "
        u"listas y se ha rehecho el libro de préstamos."_s);
    closeApp();
    EXPECT_FALSE(integrityPassCutShort(data));
    EXPECT_EQ(liveLoans(data), loans);
    EXPECT_TRUE(tablesOf(data) == whole);

    // Told once: the start after that says nothing.
    boxes.clear();
    start(false);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u"\n---\n"_s).toStdString();
    QDir(folder + u"child-tmp"_s).removeRecursively();
}

} // namespace
