// A program ended by the system (SIGTERM at log-out) while a book's form is
// open closes its tables first: the index it had changed is left marked
// sound, so the next start needs no re-index. The ended program is a child
// process (this test program again, running only the child's test).
#include "books_form_support.h"

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/table.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* kChildFolder = "KESTROVA_BOOKS_TERMINATED_FOLDER";

// The four bytes an index carries while a program is changing it.
std::string changingMark(const std::filesystem::path& cdx)
{
    std::ifstream in(cdx, std::ios::binary);
    std::string mark(4, '\0');
    in.seekg(dbf::cdx::kChangingMarkOffset);
    in.read(mark.data(), 4);
    return in ? mark : std::string("????");
}

// Whether the index's first header says a change is under way (or was cut
// short): a mark left on between changes, with none under way, is not.
bool changeUnderWay(const std::filesystem::path& cdx)
{
    std::ifstream in(cdx, std::ios::binary);
    std::string first(dbf::cdx::kChangingMarkOffset + sizeof dbf::cdx::kChangingMark, '\0');
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    return !in || dbf::cdx::cutShort(reinterpret_cast<const std::uint8_t*>(first.data()));
}

class BooksTerminated : public bookstest::BooksFormTest { };

// The child: the program over the parent's folder, a book's title changed,
// then the change form left open until the parent ends the program.
TEST_F(BooksTerminated, ChildWaitsWithTheFormOpen)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by TerminatedWithTheFormOpenLeavesTheIndexSound";
    folder = parentFolder;
    ini = folder + u"kestrova.ini"_s;
    ASSERT_NO_FATAL_FAILURE(start());
    closeTablesOnTermination();
    ASSERT_NO_FATAL_FAILURE(pressBooksButton());
    ASSERT_NO_FATAL_FAILURE(setBook([](dbf::Table& t) { ASSERT_TRUE(t.putText("LITITULO", "CAMBIADO").ok()); }));
    withForm(u"Modificar"_s, [&](QDialog*) {
        std::fputs("the change form is open\n", stdout);
        std::fflush(stdout);
        testsupport::waitToBeEnded();
    });
    ADD_FAILURE() << "the program was not ended";
}

TEST_F(BooksTerminated, TerminatedWithTheFormOpenLeavesTheIndexSound)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    ASSERT_NO_FATAL_FAILURE(makeData(8));
    const std::filesystem::path cdx = data / "libros.cdx";

    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildFolder), folder);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(child, u"BooksTerminated.ChildWaitsWithTheFormOpen"_s, env, folder + u"child-tmp"_s);
    QString output;
    while (!output.contains(u"the change form is open"_s) && child.waitForReadyRead(120000))
        output += QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_TRUE(output.contains(u"the change form is open"_s)) << output.toStdString();
    // Every change so far is committed with its keys: while the form waits
    // the index on disk is whole and no change is under way.
    EXPECT_FALSE(changeUnderWay(cdx));

    child.terminate();
    ASSERT_TRUE(child.waitForFinished(60000));
    output += QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_EQ(changingMark(cdx), std::string(4, '\0'));
    // The session ended with the tables closed: no mark of an unfinished
    // one is left for the next start to take for a crash.
    EXPECT_EQ(QDir(folder).entryList({ u"kestrova-*.sesion"_s }, QDir::Files), QStringList {});

    // The next start opens the books without asking for a re-index, and the
    // committed title is there.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressBooksButton());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(boxes.texts().filter(u"reindex"_s, Qt::CaseInsensitive).isEmpty())
        << boxes.texts().join(u" | "_s).toStdString();
    goToBook(u"CAMBIADO"_s);
    EXPECT_EQ(bookText("LITITULO"), u"CAMBIADO"_s);
}

} // namespace
