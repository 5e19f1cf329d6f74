// Records past a table's header count at the start: when the program itself
// was killed between writing a record and counting it in the header, the
// box says so; when the program had ended normally and another program
// left them, it blames the other program. The killed program is a child
// process (this test program again, running only the child's test).
#include "datacmd_support.h"

#include "datacmd/entries.h"
#include "datacmd/open.h"
#include "datacmd/startrepair.h"
#include "disk_full.h"
#include "platform/dbf/table.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "started_program.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

const char* kChildFolder = "KESTROVA_OWN_WRITE_FOLDER";

using Started = testsupport::StartedProgram;

// The books table's count finding, read as the opening finds it.
dbf::DbfFile::CountFinding findingOf(const fs::path& data)
{
    dbf::OpenOptions plain;
    plain.access = dbf::Access::readOnly;
    plain.noIndex = true;
    auto t = dbf::Table::open(data / "libros.dbf", plain);
    EXPECT_TRUE(t.ok()) << t.status().toString();
    return t.ok() ? (*t)->countFinding() : dbf::DbfFile::CountFinding {};
}

class OwnWriteKilled : public ::testing::Test {
protected:
    OwnWriteKilled()
    {
        registerDataLayer();
        // The start-up's re-index ends with the integrity pass, wired in by
        // the reference lists and tested with them; here it runs to its end.
        defineEntry(u"UT_INTEGRIDAD"_s, [](const QVariantList&) { return QVariant(true); });
        DB_SETUP();
    }
    ~OwnWriteKilled() override { undefineEntry(u"UT_INTEGRIDAD"_s); }
    kit::ScriptedResponder boxes;
};

// The child: the program over the parent's folder; a book is written and
// the program killed before the header counts it.
TEST_F(OwnWriteKilled, ChildDiesBeforeTheHeaderCountsItsBook)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by RecordsPastTheCountNameWhoLeftThem";
    Started program(parentFolder);
    ASSERT_TRUE(program.ok);
    ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
    dbf::Table& books = *data::workAreas().current();
    ASSERT_TRUE(books.appendBlank().ok());
    ASSERT_TRUE(books.putText("LITITULO", "Sin contar").ok());
    ASSERT_TRUE(books.flush().ok()); // the record is in the file
    testsupport::PowerCut::killBeforeWriting(fs::path(parentFolder.toStdString()) / "datos" / "libros.dbf");
    std::fputs("counting the book\n", stdout);
    std::fflush(stdout);
    (void)books.commit();
    ADD_FAILURE() << "the commit was not killed";
}

TEST_F(OwnWriteKilled, RecordsPastTheCountNameWhoLeftThem)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    enum class Left { killed, headerFailed, otherProgram };
    struct Case {
        const char* what;
        Left left; // who left the record past the count
        QString cause;
    };
    const Case cases[] = {
        { "the program killed while writing", Left::killed,
            u"Kestrova se detuvo la última vez mientras los guardaba, antes de contarlos en ella."_s },
        { "the program's header write failed, then a normal end", Left::headerFailed,
            u"Kestrova no pudo anotarlos en su cabecera la última vez que se guardaron."_s },
        { "another program after a normal end", Left::otherProgram, u"otro programa lo dejó abierto sin cerrarlo."_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of each case's own: a file's box is said once a run.
        testsupport::TempDir caseDir;
        const QString folder = QString::fromStdString(caseDir.str()) + u'/';
        const fs::path data = caseDir / "datos";
        {
            Started first(folder); // makes the tables and their indexes
            ASSERT_TRUE(first.ok);
        }
        const std::uint32_t before = findingOf(data).headerCount;
        if (c.left == Left::headerFailed) {
            // The book reaches the file; its header's write fails, and so
            // does every later one until the program has ended normally.
            std::unique_ptr<testsupport::DiskFull> full;
            {
                Started program(folder);
                ASSERT_TRUE(program.ok);
                ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
                dbf::Table& books = *data::workAreas().current();
                ASSERT_TRUE(books.appendBlank().ok());
                ASSERT_TRUE(books.putText("LITITULO", "Sin contar").ok());
                ASSERT_TRUE(books.flush().ok());
                full = std::make_unique<testsupport::DiskFull>(std::vector<fs::path> { data / "libros.dbf" });
                EXPECT_FALSE(books.commit().ok());
            }
            EXPECT_GT(full->refused(), 0);
            full.reset();
        } else if (c.left == Left::killed) {
            QProcess child;
            QProcessEnvironment env;
            env.insert(QString::fromLatin1(kChildFolder), folder);
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            testsupport::startTestChild(
                child, u"OwnWriteKilled.ChildDiesBeforeTheHeaderCountsItsBook"_s, env, folder + u"child-tmp"_s);
            ASSERT_TRUE(child.waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
            ASSERT_TRUE(output.contains(u"counting the book"_s)) << output.toStdString();
            QDir(folder + u"child-tmp"_s).removeRecursively();
        } else {
            // Another program appends a book and never writes the count.
            data::setDataFolder(data);
            ASSERT_TRUE(DB_OPEN(u"Libros"_s, u"LI"_s));
            dbf::Table& books = *data::workAreas().current();
            ASSERT_TRUE(books.appendBlank().ok());
            ASSERT_TRUE(books.putText("LITITULO", "Ajeno").ok());
            ASSERT_TRUE(books.commit().ok());
            DBCLOSEALL();
            data::setDataFolder({});
            QFile f(QString::fromStdString((data / "libros.dbf").string()));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(4));
            const char count[4] = { char(before & 0xff), char((before >> 8) & 0xff), 0, 0 };
            ASSERT_EQ(f.write(count, 4), 4);
        }
        // One record past the count.
        const dbf::DbfFile::CountFinding found = findingOf(data);
        ASSERT_EQ(found.headerCount, before);
        ASSERT_EQ(found.wholeRecords, before + 1);

        boxes.clear();
        Started next(folder);
        ASSERT_TRUE(next.ok);
        // One box tells of the records, naming who left them (the killed
        // program's marked index is mended and told in a box of its own).
        const QStringList told = boxes.texts().filter(u"registros más de los que cuenta su cabecera"_s);
        ASSERT_EQ(told.size(), 1) << boxes.texts().join(u"\n---\n"_s).toStdString();
        EXPECT_TRUE(
            told.front().contains(u"\"libros.dbf\" tiene 1 registros más de los que cuenta su cabecera: "_s + c.cause))
            << told.front().toStdString();
        EXPECT_EQ(boxes.texts().size(), c.left == Left::killed ? 2 : 1)
            << boxes.texts().join(u"\n---\n"_s).toStdString();
    }
}

} // namespace
