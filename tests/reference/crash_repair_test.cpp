// The start-up after a crash that left indexes marked as being changed: the
// program mends them by itself, finishes the reference change the crash cut
// short before the usages are recounted, and says what it did in one box.
// The program starts for real over a sample folder, with the data layer,
// the cascades and the integrity pass registered.
#include "datacmd/areas.h"
#include "datacmd/entries.h"
#include "datacmd/startrepair.h"
#include "platform/dbf/cdx_file.h"
#include "power_cut.h"
#include "program_fixture.h"
#include "reference/cascade.h"
#include "reference/integrityplan.h"
#include "reference_support.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace fs = std::filesystem;

namespace {

constexpr int kBooks = 37;
constexpr int kRenamedBeforeTheCrash = 10;

class CrashRepairAtStart : public testsupport::ProgramTest {
protected:
    CrashRepairAtStart()
    {
        registerDataLayer();
        reference::registerReferenceEntries();
        reference::registerIntegrity();
        DB_SETUP();
    }

    void markBeingChanged(const char* file)
    {
        QFile f(QString::fromStdString((data / file).string()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(dbf::cdx::kChangingMarkOffset)));
        ASSERT_EQ(
            f.write(dbf::cdx::kChangingMark, sizeof dbf::cdx::kChangingMark), qint64(sizeof dbf::cdx::kChangingMark));
    }

    // The writers of that name, and the books that cite it, in the tables
    // as they are now.
    std::vector<std::uint32_t> writersNamed(const QString& name)
    {
        std::vector<std::uint32_t> found;
        dbf::Table& t = reftest::table("AU");
        EXPECT_TRUE(t.selectOrder(0).ok());
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r)
            if (reftest::read("AU", r, "AUNOMBRE") == name && reftest::read("AU", r, "AUCATEGOR") == u"E"_s
                && !t.deleted())
                found.push_back(r);
        return found;
    }
    int booksCiting(const QString& name)
    {
        int n = 0;
        dbf::Table& t = reftest::table("LI");
        for (std::uint32_t r = 1; r <= t.lastRec(); ++r)
            if (reftest::read("LI", r, "LIAUTOR") == name && !t.deleted())
                ++n;
        return n;
    }
};

TEST_F(CrashRepairAtStart, MarkedIndexesAreRebuiltTheChangeFinishedThenTheUsagesCounted)
{
    struct Case {
        const char* what;
        bool renameCutShort; // killed during the rename; otherwise while idle
    };
    for (const Case c : { Case { "killed in the middle of a writer's rename", true },
             Case { "killed while idle, a second after a rename", false } }) {
        SCOPED_TRACE(c.what);
        closeApp();
        boxes.clear();
        fs::remove_all(data);
        makeData(300);

        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        const std::uint32_t writer = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana Cortada"_s } });
        std::vector<std::uint32_t> books;
        for (int n = 0; n < kBooks; ++n)
            books.push_back(
                reftest::add("LI", { { "LITITULO", u"Obra %1"_s.arg(n) }, { "LIAUTOR", u"Ana Cortada"_s } }));
        if (c.renameCutShort) {
            // What the rename had done when the process was killed: the
            // journal, the entry and the first ten books.
            ASSERT_TRUE(
                reference::writeJournal({ u"AU"_s, u'E', false, writer, u"Ana Cortada"_s, u"Ana Entera"_s }).ok());
            dbf::Table& au = reftest::table("AU");
            ASSERT_TRUE(au.goTo(writer).ok());
            ASSERT_TRUE(au.putText("AUNOMBRE", "Ana Entera").ok());
            ASSERT_TRUE(au.commit().ok());
            dbf::Table& li = reftest::table("LI");
            for (int n = 0; n < kRenamedBeforeTheCrash; ++n) {
                ASSERT_TRUE(li.goTo(books[size_t(n)]).ok());
                ASSERT_TRUE(li.putText("LIAUTOR", "Ana Entera").ok());
                ASSERT_TRUE(li.commit().ok());
            }
        }
        DBCLOSEALL();
        markBeingChanged("libros.cdx");
        markBeingChanged("autores.cdx");
        data::setDataFolder({});

        start(false);

        // One box, and it says what was mended; nobody is sent to re-index.
        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u"\n---\n"_s).toStdString();
        const kit::MessageRequest& box = boxes.requests().front();
        EXPECT_EQ(box.kind, kit::MessageKind::Info);
        EXPECT_TRUE(box.text.contains(u"libros.cdx"_s)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(u"autores.cdx"_s)) << box.text.toStdString();
        EXPECT_EQ(box.text.contains(u"Ana Entera"_s), c.renameCutShort) << box.text.toStdString();
        EXPECT_TRUE(indexesLeftChanging(data).isEmpty());
        EXPECT_FALSE(fs::exists(data / "cascada.pendiente"));

        // One writer under the name the user gave, with every book and the
        // count of them; the old name is gone.
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        const QString name = c.renameCutShort ? u"Ana Entera"_s : u"Ana Cortada"_s;
        EXPECT_TRUE(writersNamed(c.renameCutShort ? u"Ana Cortada"_s : u"Ana Entera"_s).empty());
        const std::vector<std::uint32_t> kept = writersNamed(name);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(booksCiting(name), kBooks);
        dbf::Table& au = reftest::table("AU");
        ASSERT_TRUE(au.goTo(kept.front()).ok());
        EXPECT_EQ(au.number("AUNUMEJEM"), kBooks);
        DBCLOSEALL();
        data::setDataFolder({});
    }
}

// Killed after the journal was written and before any record changed: no
// index bears the mark, and the change is finished and told all the same;
// so it is when a file is missing too, and the start-up rebuilds it before
// the change can be finished.
TEST_F(CrashRepairAtStart, AChangeKilledBeforeItsFirstWriteIsFinishedAndTold)
{
    struct Case {
        const char* what;
        const char* missing; // a file gone as well, or null
    };
    for (const Case c : { Case { "the tables whole", nullptr }, Case { "an index missing as well", "videos.cdx" } }) {
        SCOPED_TRACE(c.what);
        closeApp();
        boxes.clear();
        fs::remove_all(data);
        makeData(300);
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        const std::uint32_t writer = reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana Cortada"_s } });
        for (int n = 0; n < 3; ++n)
            reftest::add("LI", { { "LITITULO", u"Obra %1"_s.arg(n) }, { "LIAUTOR", u"Ana Cortada"_s } });
        ASSERT_TRUE(reference::writeJournal({ u"AU"_s, u'E', false, writer, u"Ana Cortada"_s, u"Ana Entera"_s }).ok());
        DBCLOSEALL();
        data::setDataFolder({});
        ASSERT_TRUE(indexesLeftChanging(data).isEmpty());
        if (c.missing) {
            ASSERT_TRUE(fs::remove(data / c.missing));
        }

        start(false);

        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u"\n---\n"_s).toStdString();
        const kit::MessageRequest& box = boxes.requests().front();
        EXPECT_EQ(box.kind, kit::MessageKind::Info);
        EXPECT_EQ(box.text,
            u"Kestrova se detuvo la última vez mientras modificaba los datos (un cierre forzado, un corte de "
            u"luz...). Antes de empezar se ha reparado lo que quedó a medias:\r\n\r\n- se ha terminado de "
            u"cambiar el nombre \u201cAna Cortada\u201d por \u201cAna Entera\u201d en Escritores y en las fichas "
            u"que lo citan."_s);
        EXPECT_FALSE(fs::exists(data / "cascada.pendiente"));
        if (c.missing) {
            EXPECT_TRUE(fs::exists(data / c.missing));
        }
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        EXPECT_EQ(writersNamed(u"Ana Entera"_s).size(), 1u);
        EXPECT_EQ(booksCiting(u"Ana Entera"_s), 3);
        DBCLOSEALL();
        data::setDataFolder({});
    }
}

// A rename killed for real before its first citing record is written: as
// its journal lands (nothing else written), at the first write of the books'
// index (the writer renamed, no index marked yet) and at the first write of
// the books' table (the index marked). Each next start finishes the rename
// and says so. The killed program is a child process (this test program
// again, running only the child's test).
const char* kChildData = "KESTROVA_RENAME_KILLED_DATA";
const char* kChildWhen = "KESTROVA_RENAME_KILLED_WHEN";

TEST_F(CrashRepairAtStart, ChildRenamesUntilKilled)
{
    const QString parentData = qEnvironmentVariable(kChildData);
    if (parentData.isEmpty())
        GTEST_SKIP() << "run by ARenameKilledBeforeItsFirstCitingWriteIsFinishedAndTold";
    const fs::path folder = parentData.toStdString();
    data::setDataFolder(folder);
    ASSERT_TRUE(DB_OPENALL());
    const std::vector<std::uint32_t> writer = writersNamed(u"Ana Cortada"_s);
    ASSERT_EQ(writer.size(), 1u);
    const QString when = qEnvironmentVariable(kChildWhen);
    if (when == u"journal"_s)
        testsupport::PowerCut::killAfterRenamingTo(folder / "cascada.pendiente");
    else
        testsupport::PowerCut::killBeforeWriting(folder / when.toStdString());
    const reference::RefList* writers = reference::findRefList(u"AU"_s, u'E');
    ASSERT_NE(writers, nullptr);
    reference::renameEntry(*writers, writer.front(), u"Ana Entera"_s);
    ADD_FAILURE() << "the rename was not killed";
}

TEST_F(CrashRepairAtStart, ARenameKilledBeforeItsFirstCitingWriteIsFinishedAndTold)
{
    if (qEnvironmentVariableIsSet(kChildData))
        GTEST_SKIP();
    struct Case {
        const char* when; // "journal", or the file whose first write kills
        bool indexMarked; // the books' index bears the mark at the next start
    };
    for (const Case c : { Case { "journal", false }, Case { "libros.cdx", false }, Case { "libros.dbf", true } }) {
        SCOPED_TRACE(c.when);
        closeApp();
        boxes.clear();
        fs::remove_all(data);
        makeData(300);
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        reftest::add("AU", { { "AUCATEGOR", u"E"_s }, { "AUNOMBRE", u"Ana Cortada"_s } });
        for (int n = 0; n < 3; ++n)
            reftest::add("LI", { { "LITITULO", u"Obra %1"_s.arg(n) }, { "LIAUTOR", u"Ana Cortada"_s } });
        DBCLOSEALL();
        data::setDataFolder({});

        QProcess child;
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kChildData), QString::fromStdString(data.string()));
        env.insert(QString::fromLatin1(kChildWhen), QString::fromLatin1(c.when));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        testsupport::startTestChild(
            child, u"CrashRepairAtStart.ChildRenamesUntilKilled"_s, env, folder + u"child-tmp"_s);
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), SIGKILL) << output.toStdString();
        ASSERT_TRUE(fs::exists(data / "cascada.pendiente"));
        EXPECT_EQ(indexesLeftChanging(data).contains(u"libros.cdx"_s), c.indexMarked);

        start(false);

        ASSERT_EQ(boxes.requests().size(), 1u) << boxes.texts().join(u"\n---\n"_s).toStdString();
        const kit::MessageRequest& box = boxes.requests().front();
        EXPECT_EQ(box.kind, kit::MessageKind::Info);
        EXPECT_TRUE(box.text.contains(u"se ha terminado de cambiar el nombre \u201cAna Cortada\u201d por "
                                      u"\u201cAna Entera\u201d en Escritores y en las fichas que lo citan"_s))
            << box.text.toStdString();
        EXPECT_EQ(box.text.contains(u"libros.cdx"_s), c.indexMarked) << box.text.toStdString();
        EXPECT_FALSE(fs::exists(data / "cascada.pendiente"));
        data::setDataFolder(data);
        ASSERT_TRUE(DB_OPENALL());
        EXPECT_TRUE(writersNamed(u"Ana Cortada"_s).empty());
        EXPECT_EQ(writersNamed(u"Ana Entera"_s).size(), 1u);
        EXPECT_EQ(booksCiting(u"Ana Entera"_s), 3);
        EXPECT_EQ(booksCiting(u"Ana Cortada"_s), 0);
        DBCLOSEALL();
        data::setDataFolder({});
        QDir(folder + u"child-tmp"_s).removeRecursively();
    }
}

} // namespace
