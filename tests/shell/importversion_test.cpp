// The old-data import, driven through its dialog: the old tables take the
// place of the present ones only once they have been copied and made ready
// beside them, and a failure at any step leaves the present files as they
// were, byte for byte, and says so. The check of the copied tables (a data
// layer entry) is stood in for here; the whole program's import runs in
// tests/app.
#include "lock_holder.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/importversion.h"
#include "table_holders.h"
#include "test_support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QVariantMap>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFailed = u"La importación no se ha podido completar; los datos actuales no se han modificado."_s;
const QString kDone = u"La importación se realizó correctamente."_s;

// Every file of a folder and what it holds, and its subfolders.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        out[name] = testsupport::readFile(dir.filePath(name));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        out[name + u'/'] = "folder";
    return out;
}

class ImportTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    QString old = folder + u"viejo/"_s;
    kit::ScriptedResponder answers;
    kit::ScriptedFileChooser files;
    TAGet cache;
    std::unique_ptr<TApplication> app;
    // The stand-in for the check of the copied tables: what it saw, and
    // what it does.
    QStringList staged;
    int checks = 0;
    std::function<QVariantMap()> check = [] { return QVariantMap { { u"ok"_s, true } }; };

    ImportTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        QDir().mkpath(app->cDbfPath);
        QDir().mkpath(old);
        defineEntry(u"UT_PREPARARIMPORTACION"_s, [this](const QVariantList& args) {
            ++checks;
            staged = QDir(args.value(0).toString()).entryList(QDir::Files, QDir::Name);
            // The rebuild and the re-index make the indexes beside the tables.
            testsupport::writeFile(QDir(args.value(0).toString()).filePath(u"libros.cdx"_s), "new index");
            return QVariant(check());
        });
    }
    ~ImportTest() override
    {
        undefineEntry(u"UT_PREPARARIMPORTACION"_s);
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    void presentData()
    {
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, "present books"));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.cdx"_s, "present index"));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "present writers"));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"LIBROS.FPT"_s, "present memos"));
    }
    void oldData()
    {
        ASSERT_TRUE(testsupport::writeFile(old + u"LIBROS.DBF"_s, "old books"));
        ASSERT_TRUE(testsupport::writeFile(old + u"libros.dbt"_s, "old memos"));
        ASSERT_TRUE(testsupport::writeFile(old + u"notas.txt"_s, "not a table"));
    }
    void runImport()
    {
        files.push(old);
        testsupport::driveModal([] { UTIMPORTARVERSION(); },
            [](QDialog* dlg) {
                testsupport::pressButton(dlg, 102);
                testsupport::pressButton(dlg, 1);
            });
    }
};

TEST_F(ImportTest, OldTablesReplaceThePresentFilesOnceChecked)
{
    presentData();
    oldData();
    runImport();
    EXPECT_EQ(answers.texts(), QStringList { kDone });
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(staged, (QStringList { u"libros.dbf"_s, u"libros.dbt"_s }));
    const std::map<QString, QByteArray> expected {
        { u"libros.dbf"_s, "old books" },
        { u"libros.dbt"_s, "old memos" },
        { u"libros.cdx"_s, "new index" },
    };
    EXPECT_EQ(snapshot(app->cDbfPath), expected); // nothing set aside or staged is left
}

// The check finds a table it cannot read (or cannot index): the present
// files were never touched, and the box says so with the check's reason.
TEST_F(ImportTest, ATableTheCheckRefusesLeavesThePresentFilesAsTheyWere)
{
    presentData();
    oldData();
    const auto before = snapshot(app->cDbfPath);
    for (const QString& reason : { u"No se ha podido leer el fichero \"libros.dbf\""_s, QString() }) {
        SCOPED_TRACE(reason.toStdString());
        answers.clear();
        check = [reason] { return QVariantMap { { u"ok"_s, false }, { u"error"_s, reason } }; };
        runImport();
        EXPECT_EQ(answers.texts(), QStringList { reason.isEmpty() ? kFailed : kFailed + u"\r\n"_s + reason });
        EXPECT_EQ(snapshot(app->cDbfPath), before);
    }
}

// One call of the swap fails, each in turn (a full disk, a sector that
// cannot be written): every time the present files come back byte for
// byte, nothing set aside is left, and the box says the data are unchanged.
TEST_F(ImportTest, AFailureAtAnyStepOfTheSwapPutsThePresentFilesBack)
{
    oldData();
    const std::filesystem::path data = dir / "datos";
    int failures = 0;
    for (int failAt = 1; failAt < 200; ++failAt) {
        SCOPED_TRACE("call " + std::to_string(failAt));
        QDir(app->cDbfPath).removeRecursively();
        QDir().mkpath(app->cDbfPath);
        presentData();
        const auto before = snapshot(app->cDbfPath);
        answers.clear();
        check = [&] {
            testsupport::PowerCut::failOne(data, failAt);
            return QVariantMap { { u"ok"_s, true } };
        };
        runImport();
        const bool failed = testsupport::PowerCut::cut();
        testsupport::PowerCut::stop();
        if (!failed)
            break; // every call of the swap has failed once
        ASSERT_EQ(answers.texts().size(), 1);
        if (answers.texts().front() == kDone) {
            // A failure the swap could go round (a link where a copy does):
            // the import stands.
            EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("old books"));
            continue;
        }
        ++failures;
        EXPECT_TRUE(answers.texts().front().startsWith(kFailed + u"\r\n"_s)) << answers.texts().front().toStdString();
        ASSERT_EQ(snapshot(app->cDbfPath), before);
    }
    EXPECT_GE(failures, 8); // the aside folder, renames, removals, syncs
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("old books"));
    EXPECT_FALSE(QFile::exists(app->cDbfPath + u"autores.dbf"_s));
}

// The machine stops at any step of the swap, whatever reached the disk: the
// next start leaves the data folder as before the import, or wholly
// imported when the import had already stood.
TEST_F(ImportTest, AnImportCutAtAnyStepIsSettledAtTheNextStart)
{
    using testsupport::PowerCut;
    oldData();
    const std::filesystem::path data = dir / "datos";
    const auto filesOnly = [](std::map<QString, QByteArray> all) {
        std::erase_if(all, [](const auto& entry) { return entry.first.endsWith(u'/'); });
        return all;
    };
    const std::map<QString, QByteArray> imported { { u"libros.cdx"_s, "new index" }, { u"libros.dbf"_s, "old books" },
        { u"libros.dbt"_s, "old memos" } };
    int restored = 0;
    for (const PowerCut::Loss loss : { PowerCut::Loss::dropAll, PowerCut::Loss::keepAll, PowerCut::Loss::someInAnyOrder,
             PowerCut::Loss::tornLast }) {
        for (int cutAt = 1; cutAt < 200; ++cutAt) {
            SCOPED_TRACE(std::string(PowerCut::name(loss)) + ", cut at " + std::to_string(cutAt));
            QDir(app->cDbfPath).removeRecursively();
            QDir().mkpath(app->cDbfPath);
            presentData();
            const auto before = filesOnly(snapshot(app->cDbfPath));
            answers.clear();
            check = [&] {
                PowerCut::start(data, cutAt);
                return QVariantMap { { u"ok"_s, true } };
            };
            runImport();
            const bool cut = PowerCut::cut();
            PowerCut::powerLoss(loss, unsigned(cutAt));
            if (!cut)
                break; // the whole import ran before the cut
            const InterruptedImport settled = settleInterruptedImport(app->cDbfPath);
            ASSERT_NE(settled, InterruptedImport::NotRestored);
            const auto after = filesOnly(snapshot(app->cDbfPath));
            if (after == before)
                restored += settled == InterruptedImport::Restored;
            else
                ASSERT_EQ(after, imported);
            EXPECT_FALSE(QDir(app->cDbfPath + u".importacion"_s).exists());
            for (const QString& aside : QDir(app->cDbfPath).entryList({ u".anteriores*"_s }, QDir::Dirs | QDir::Hidden))
                EXPECT_FALSE(QFile::exists(app->cDbfPath + aside + u"/.cambiando"_s)) << aside.toStdString();
        }
    }
    EXPECT_GT(restored, 0); // some cuts fell between the first and the last rename
}

// Another copy of the program has a table open, or another program holds a
// record lock on it: its next change would go into a file no longer in the
// folder. The import refuses before anything changes, naming the file, and
// goes through once the file is let go.
TEST_F(ImportTest, ATableHeldElsewhereStopsTheImport)
{
    oldData();
    const std::string held = (app->cDbfPath + u"autores.dbf"_s).toStdString();
    const auto holders = testsupport::waysToHoldATable(held);
    for (const auto& [what, hold] : holders) {
        SCOPED_TRACE(what);
        QDir(app->cDbfPath).removeRecursively();
        QDir().mkpath(app->cDbfPath);
        presentData();
        const auto before = snapshot(app->cDbfPath);
        answers.clear();
        testsupport::LockHolder holder(hold);
        ASSERT_TRUE(holder.holding());
        runImport();
        EXPECT_EQ(answers.texts(),
            QStringList { kFailed
                + u"\r\nEl fichero \"autores.dbf\" lo tiene abierto otro programa u otra copia de Kestrova.\r\n\r\n"
                  "Cierre el otro programa y vuelva a intentarlo."_s });
        EXPECT_EQ(snapshot(app->cDbfPath), before);

        holder.letGo();
        answers.clear();
        runImport();
        EXPECT_EQ(answers.texts(), QStringList { kDone });
        EXPECT_FALSE(QFile::exists(app->cDbfPath + u"autores.dbf"_s));
    }
}

// A folder standing where a table goes: the rename over it fails and the
// present files come back.
TEST_F(ImportTest, AFolderInTheWayPutsThePresentFilesBack)
{
    ASSERT_TRUE(testsupport::writeFile(old + u"autores.dbf"_s, "old writers"));
    ASSERT_TRUE(testsupport::writeFile(old + u"libros.dbf"_s, "old books"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "present writers"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.cdx"_s, "present index"));
    ASSERT_TRUE(QDir().mkpath(app->cDbfPath + u"libros.dbf/x"_s));
    const auto before = snapshot(app->cDbfPath);
    runImport();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().front().startsWith(kFailed + u"\r\n"_s)) << answers.texts().front().toStdString();
    EXPECT_EQ(snapshot(app->cDbfPath), before);
}

// A folder an interrupted import left aside may hold the only copy of the
// data of then: a later import never removes it.
TEST_F(ImportTest, AFolderAnEarlierImportLeftAsideIsKept)
{
    presentData();
    oldData();
    ASSERT_TRUE(QDir().mkpath(app->cDbfPath + u".anteriores"_s));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u".anteriores/libros.dbf"_s, "books of then"));
    runImport();
    EXPECT_EQ(answers.texts(), QStringList { kDone });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u".anteriores/libros.dbf"_s), QByteArray("books of then"));
    EXPECT_FALSE(QDir(app->cDbfPath + u".anteriores-2"_s).exists());
}

TEST_F(ImportTest, RefusesFoldersWithoutTablesOrTheDataFolderItself)
{
    const QString memos = folder + u"solo-memos/"_s;
    QDir().mkpath(memos);
    ASSERT_TRUE(testsupport::writeFile(memos + u"libros.fpt"_s, "memos"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, "present"));
    EXPECT_EQ(stageOldData(memos, app->cDbfPath, nullptr, nullptr), ImportOutcome::NoTables);
    EXPECT_EQ(stageOldData(app->cDbfPath, app->cDbfPath, nullptr, nullptr), ImportOutcome::SameFolder);
    EXPECT_EQ(snapshot(app->cDbfPath), (std::map<QString, QByteArray> { { u"libros.dbf"_s, "present" } }));

    old = memos;
    runImport();
    EXPECT_EQ(answers.texts(), QStringList { u"El directorio indicado no contiene datos del programa."_s });
    EXPECT_EQ(checks, 0);
}

TEST_F(ImportTest, AsksForTheFolder)
{
    bool stillOpen = false;
    testsupport::driveModal([] { UTIMPORTARVERSION(); },
        [&](QDialog* dlg) {
            testsupport::pressButton(dlg, 1);
            stillOpen = dlg->isVisible();
            testsupport::pressButton(dlg, 2);
        });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answers.texts(), QStringList { u"Es obligatorio rellenar este campo."_s });
}

// "..." from the keyboard, then Enter: the dialog is accepted, the picker
// not opened a second time.
TEST_F(ImportTest, EnterAfterAPickAcceptsTheDialog)
{
    files.push(old); // a folder without tables: accepting ends in that box
    EXPECT_FALSE(testsupport::stillOpenAfterPickAndEnter([] { UTIMPORTARVERSION(); }, 102));
    EXPECT_EQ(files.requests().size(), 1U);
    EXPECT_EQ(answers.texts(), QStringList { u"El directorio indicado no contiene datos del programa."_s });
}

} // namespace
