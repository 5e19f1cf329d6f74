// A second copy of the program started while the first runs its integrity
// pass: what the first has under way (the pass's marker, the indexes it has
// marked as being changed) is no crash's leftover. The second start says
// that another copy is at work and touches nothing, and the first one's
// pass ends well. The first copy is a child process (this test program
// again, running only the child's test) that waits in the middle of its
// pass until the parent lets it go on.
#include "data/integrity.h"
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/startrepair.h"
#include "program_fixture.h"
#include "reference/cascade.h"
#include "reference/integrityplan.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

const char* kChildData = "KESTROVA_SECOND_COPY_DATA";

class SecondCopy : public testsupport::ProgramTest {
protected:
    SecondCopy()
    {
        registerDataLayer();
        reference::registerReferenceEntries();
        reference::registerIntegrity();
        DB_SETUP();
    }
};

// The first copy: its pass waits in the discs' walk, with the loan book and
// the lists changed and not yet committed, until a line comes on its input.
TEST_F(SecondCopy, ChildWaitsInItsPass)
{
    const QString parentData = qEnvironmentVariable(kChildData);
    if (parentData.isEmpty())
        GTEST_SKIP() << "run by ASecondCopyLeavesTheFirstOnesWorkAlone";
    data::integrity::Hooks hooks;
    std::uint32_t seen = 0;
    hooks.TEST_afterRecord = [&](int pass, std::uint32_t) {
        if (pass == 1 && ++seen == 40) {
            std::fputs("waiting in the pass\n", stdout);
            std::fflush(stdout);
            char line[16];
            (void)std::fgets(line, sizeof line, stdin);
        }
    };
    auto run = data::integrity::runOnFolder(parentData.toStdString(), reference::integrityPlan(), hooks);
    EXPECT_TRUE(run.ok()) << run.status().toString();
    EXPECT_GT(seen, 40u);
}

TEST_F(SecondCopy, ASecondCopyLeavesTheFirstOnesWorkAlone)
{
    if (qEnvironmentVariableIsSet(kChildData))
        GTEST_SKIP();
    makeData(300);
    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildData), QString::fromStdString(data.string()));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(child, u"SecondCopy.ChildWaitsInItsPass"_s, env, folder + u"child-tmp"_s);
    QByteArray output;
    while (!output.contains("waiting in the pass") && child.state() != QProcess::NotRunning
        && child.waitForReadyRead(120000))
        output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("waiting in the pass")) << output.toStdString();
    const QStringList marked = indexesLeftChanging(data);
    ASSERT_TRUE(integrityPassCutShort(data));

    start(false);

    // Its first box says another copy is at work, naming what it has
    // marked; no repair is told, none is made.
    ASSERT_FALSE(boxes.texts().isEmpty());
    const QString first = boxes.texts().front();
    EXPECT_TRUE(first.startsWith(u"Otra copia de Kestrova está trabajando con la carpeta de datos "_s))
        << first.toStdString();
    for (const QString& name : marked)
        EXPECT_TRUE(first.contains(name)) << first.toStdString();
    for (const QString& text : boxes.texts())
        EXPECT_FALSE(text.contains(u"Kestrova se detuvo"_s)) << text.toStdString();
    closeApp();
    EXPECT_EQ(indexesLeftChanging(data), marked);
    EXPECT_TRUE(integrityPassCutShort(data));

    // The first copy goes on and its pass ends well.
    child.write("sigue\n");
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(120000));
    output += child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(integrityPassCutShort(data));
    EXPECT_TRUE(indexesLeftChanging(data).isEmpty());

    // With the first copy gone, a start finds nothing to mend.
    boxes.clear();
    start(false);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u"\n---\n"_s).toStdString();
    QDir(folder + u"child-tmp"_s).removeRecursively();
}

} // namespace
