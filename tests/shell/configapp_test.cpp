// The settings dialog and the old-data import, driven through their dialogs.
#include "platform/kit/filedialogs.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/configapp.h"
#include "shell/entrypoints.h"
#include "shell/importversion.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class ToolsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    kit::ScriptedResponder answers;
    kit::ScriptedFileChooser files;
    TAGet cache;
    std::unique_ptr<TApplication> app;
    QStringList calls;
    QStringList failing; // entries that report a failure

    ToolsTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        for (const QString& p : { app->cDbfPath, app->cZipPath, app->cKvrPath, app->cXMLPath, app->cPdfPath })
            QDir().mkpath(p);
        for (const QString& name : { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s })
            defineEntry(name, [this, name](const QVariantList& args) {
                calls << name + u'(' + (args.isEmpty() ? QString() : args[0].toString()) + u')';
                return QVariant(!failing.contains(name));
            });
    }
    ~ToolsTest() override
    {
        undefineEntry(u"UT_ACTUALIZAR"_s);
        undefineEntry(u"UT_INDEXAR"_s);
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    QString ini(const QString& key)
    {
        return kit::PrivateProfile(app->cIniFile).read(u"Config"_s, key).value_or(u"-"_s);
    }
};

TEST_F(ToolsTest, CodeBoxesFollowTheMandatoryBox)
{
    bool autTicked = false, autEnabled = true, autAfterUntick = true, autEnabledAfter = true;
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* tabs = dlg->findChild<QTabWidget*>(u"id100"_s);
            tabs->setCurrentIndex(1);
            QWidget* page = tabs->widget(1);
            auto* oblig = page->findChild<QCheckBox*>(u"id101"_s);
            auto* aut = page->findChild<QCheckBox*>(u"id100"_s);
            autTicked = aut->isChecked();
            autEnabled = aut->isEnabled();
            QTest::mouseClick(oblig, Qt::LeftButton); // tick: automatic codes may be chosen
            QTest::mouseClick(oblig, Qt::LeftButton); // untick: they are switched off
            autAfterUntick = aut->isChecked();
            autEnabledAfter = aut->isEnabled();
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_TRUE(autTicked);
    EXPECT_FALSE(autEnabled);
    EXPECT_FALSE(autAfterUntick);
    EXPECT_FALSE(autEnabledAfter);
    EXPECT_EQ(ini(u"CodAut"_s), u".F."_s);
    EXPECT_EQ(ini(u"CodOblig"_s), u".F."_s);
}

TEST_F(ToolsTest, MissingFolderIsRefusedAndTheDialogStaysOpen)
{
    bool stillOpen = false;
    const QString before = app->cDbfPath;
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* data = dlg->findChild<QLineEdit*>(u"id100"_s);
            data->selectAll();
            QTest::keyClicks(data, folder + u"no-existe/"_s);
            testsupport::pressButton(dlg, 1);
            stillOpen = dlg->isVisible();
            testsupport::pressButton(dlg, 2);
        });
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), u"La ruta indicada no existe. Por favor, introduzca una correcta."_s);
    EXPECT_EQ(app->cDbfPath, before); // Cancel puts the member back
}

TEST_F(ToolsTest, AcceptWritesTheKeysAndPathsKeepTheirCase)
{
    const QString other = folder + u"Otra Carpeta/"_s;
    QDir().mkpath(other);
    testsupport::driveModal([] { UTCONFIGAPP(false); },
        [&](QDialog* dlg) {
            auto* pdf = dlg->findChild<QLineEdit*>(u"id108"_s);
            pdf->selectAll();
            QTest::keyClicks(pdf, other);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(app->cPdfPath, other);
    EXPECT_EQ(ini(u"Pdf"_s), other);
    EXPECT_EQ(ini(u"Dbf"_s), app->cDbfPath);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(ToolsTest, ForcedCancelEndsTheProgram)
{
    app->Show();
    testsupport::waitUntil([&] { return app->oWndMain->firstDisplayDone(); });
    answers.clear();
    testsupport::driveModal([] { UTCONFIGAPP(true); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 2); });
    EXPECT_EQ(answers.texts(),
        QStringList { u"El programa no podrá continuar mientras no corrija las rutas a los "
                      "archivos del programa."_s });
    EXPECT_TRUE(app->exiting());
    EXPECT_FALSE(app->oWndMain->isVisible());
}

TEST_F(ToolsTest, ImportReplacesTheDataWithTheOldTables)
{
    const QString old = folder + u"viejo/"_s;
    QDir().mkpath(old);
    ASSERT_TRUE(testsupport::writeFile(old + u"LIBROS.DBF"_s, "old books"));
    ASSERT_TRUE(testsupport::writeFile(old + u"libros.dbt"_s, "old memos"));
    ASSERT_TRUE(testsupport::writeFile(old + u"notas.txt"_s, "not a table"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, "new books"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.cdx"_s, "index"));
    files.push(old);
    testsupport::driveModal([] { UTIMPORTARVERSION(); },
        [](QDialog* dlg) {
            testsupport::pressButton(dlg, 102);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(answers.texts(), QStringList { u"La importación se realizó correctamente."_s });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("old books"));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbt"_s), QByteArray("old memos"));
    EXPECT_FALSE(QFile::exists(app->cDbfPath + u"libros.cdx"_s));
    EXPECT_FALSE(QFile::exists(app->cDbfPath + u"notas.txt"_s));
    EXPECT_FALSE(QDir(app->cDbfPath + u".importacion"_s).exists());
    EXPECT_EQ(calls, (QStringList { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s }));
}

TEST_F(ToolsTest, ImportSaysSuccessOnlyOnceRebuildAndReindexHaveRun)
{
    const QString old = folder + u"viejo/"_s;
    QDir().mkpath(old);
    ASSERT_TRUE(testsupport::writeFile(old + u"libros.dbf"_s, "old books"));
    for (const QString& failed : { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s }) {
        SCOPED_TRACE(failed.toStdString());
        failing = QStringList { failed };
        calls.clear();
        answers.clear();
        files.push(old);
        testsupport::driveModal([] { UTIMPORTARVERSION(); },
            [](QDialog* dlg) {
                testsupport::pressButton(dlg, 102);
                testsupport::pressButton(dlg, 1);
            });
        EXPECT_EQ(calls, (QStringList { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s }));
        EXPECT_FALSE(answers.texts().contains(u"La importación se realizó correctamente."_s));
    }
}

// A copy that cannot be moved into place (here a folder stands where the
// table goes) once the present files have stepped aside: the present files
// come back whole and the message says the data were not changed.
TEST_F(ToolsTest, ImportThatFailsHalfWayPutsThePresentFilesBack)
{
    const QString old = folder + u"viejo/"_s;
    QDir().mkpath(old);
    ASSERT_TRUE(testsupport::writeFile(old + u"autores.dbf"_s, "old writers"));
    ASSERT_TRUE(testsupport::writeFile(old + u"libros.dbf"_s, "old books"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "present writers"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.cdx"_s, "present index"));
    ASSERT_TRUE(QDir().mkpath(app->cDbfPath + u"libros.dbf/x"_s));
    files.push(old);
    testsupport::driveModal([] { UTIMPORTARVERSION(); },
        [](QDialog* dlg) {
            testsupport::pressButton(dlg, 102);
            testsupport::pressButton(dlg, 1);
        });
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().front().startsWith(
        u"La importación no se ha podido completar; los datos actuales no se han modificado."_s))
        << answers.texts().front().toStdString();
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("present writers"));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.cdx"_s), QByteArray("present index"));
    EXPECT_FALSE(QDir(app->cDbfPath + u".anteriores"_s).exists());
    EXPECT_FALSE(QDir(app->cDbfPath + u".importacion"_s).exists());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ToolsTest, ImportRefusesFoldersWithoutTablesOrTheDataFolderItself)
{
    const QString old = folder + u"solo-memos/"_s;
    QDir().mkpath(old);
    ASSERT_TRUE(testsupport::writeFile(old + u"libros.fpt"_s, "memos"));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, "present"));
    EXPECT_EQ(importOldData(old, app->cDbfPath, nullptr, nullptr), ImportOutcome::NoTables);
    EXPECT_EQ(importOldData(app->cDbfPath, app->cDbfPath, nullptr, nullptr), ImportOutcome::SameFolder);
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("present"));

    files.push(old);
    testsupport::driveModal([] { UTIMPORTARVERSION(); },
        [](QDialog* dlg) {
            testsupport::pressButton(dlg, 102);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(answers.texts(), QStringList { u"El directorio indicado no contiene datos del programa."_s });
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ToolsTest, ImportAsksForTheFolder)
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

} // namespace
