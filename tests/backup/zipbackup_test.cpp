// Backup and restore of the data folder, driven through their dialogs with
// scripted file choices and answers.
#include "backup/zipbackup.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "platform/zip/archive.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

class BackupTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    kit::ScriptedResponder answers;
    kit::ScriptedFileChooser files;
    TAGet cache;
    std::unique_ptr<TApplication> app;
    QStringList calls;

    BackupTest()
    {
        setOAGet(&cache);
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        QDir().mkpath(app->cDbfPath);
        QDir().mkpath(app->cZipPath);
        EXPECT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, QByteArray(2000, 'L')));
        EXPECT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "autores"));
        EXPECT_TRUE(testsupport::writeFile(app->cDbfPath + u"Agenda.fpt"_s, "memo"));
        for (const QString& name : { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s })
            defineEntry(name, [this, name](const QVariantList& args) {
                calls << name + u'(' + (args.isEmpty() ? QString() : args[0].toString()) + u')';
                return QVariant();
            });
    }
    ~BackupTest() override
    {
        undefineEntry(u"UT_ACTUALIZAR"_s);
        undefineEntry(u"UT_INDEXAR"_s);
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
    }

    // Runs `command` and, on its dialog, does `act`.
};

TEST(BackupNames, DefaultAndChosen)
{
    EXPECT_EQ(defaultBackupName(u"/x/zip/"_s, QDate(2012, 10, 3)), u"/x/zip/20121003.ZIP"_s);
    EXPECT_EQ(defaultBackupName(u"C:\\x\\zip\\"_s, QDate(2012, 10, 3)), u"C:/x/zip/20121003.ZIP"_s);
    EXPECT_EQ(backupNameFromDialog(u"  /x/copia  "_s), u"/x/copia.zip"_s);
    EXPECT_EQ(backupNameFromDialog(u"/x/copia.bak"_s), u"/x/copia.bak"_s);
}

TEST_F(BackupTest, BackupListsTheFilesAndWritesTheArchive)
{
    QStringList shownNames;
    QString shownName;
    testsupport::driveModal([] { ZIPBACKUP(); },
        [&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), u"Kestrova 7.5 - hacer copia de seguridad"_s);
            auto* grid = dlg->findChild<kit::TXBrowse*>();
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->keyCount(), 3);
            for (qint64 i = 1; i <= grid->keyCount(); ++i) {
                grid->source()->goToKey(i);
                shownNames << grid->source()->fieldValue(0).toString();
            }
            shownName = dlg->findChild<QLineEdit*>(u"id104"_s)->text();
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(shownNames, (QStringList { u"Agenda.fpt"_s, u"autores.dbf"_s, u"libros.dbf"_s }));
    const QString archive = app->cZipPath + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".ZIP"_s;
    EXPECT_TRUE(shownName.startsWith(archive));
    ASSERT_EQ(
        answers.texts(), QStringList { u"La creación del fichero de copia de seguridad se realizó correctamente."_s });
    std::vector<kzip::Member> members;
    ASSERT_TRUE(kzip::listArchive(archive.toStdString(), members));
    EXPECT_EQ(members.size(), 3u);
}

TEST_F(BackupTest, SecondBackupOfTheDayAsksAndReplaces)
{
    testsupport::driveModal([] { ZIPBACKUP(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    QFile::remove(app->cDbfPath + u"autores.dbf"_s);
    answers.clear();
    answers.pushAnswer(true);
    testsupport::driveModal([] { ZIPBACKUP(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[0], u"El fichero de destino especificado ya exite.\r\n\r\n¿Desea reemplazarlo?"_s);
    std::vector<kzip::Member> members;
    const QString archive = app->cZipPath + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".ZIP"_s;
    ASSERT_TRUE(kzip::listArchive(archive.toStdString(), members));
    EXPECT_EQ(members.size(), 2u);
}

TEST_F(BackupTest, ChosenNameGetsZipAndCancellingKeepsTheName)
{
    files.push(folder + u"zip/copia"_s);
    QString afterChoice, afterCancel;
    testsupport::driveModal([] { ZIPBACKUP(); },
        [&](QDialog* dlg) {
            testsupport::pressButton(dlg, 105);
            afterChoice = dlg->findChild<QLineEdit*>(u"id104"_s)->text().trimmed();
            testsupport::pressButton(dlg, 105); // no answer left: the file dialog is cancelled
            afterCancel = dlg->findChild<QLineEdit*>(u"id104"_s)->text().trimmed();
            testsupport::pressButton(dlg, 2);
        });
    EXPECT_EQ(afterChoice, folder + u"zip/copia.zip"_s);
    EXPECT_EQ(afterCancel, afterChoice);
    ASSERT_FALSE(files.requests().empty());
    EXPECT_EQ(files.requests()[0].title, u"Nombre de archivo de copia de seguridad en Disco Duro"_s);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(BackupTest, RestoreListsReplacesAndRebuilds)
{
    const std::string archive = (dir / "copia.zip").string();
    ASSERT_TRUE(testsupport::writeFile(folder + u"stage_libros.dbf"_s, QByteArray(2000, 'N')));
    QFile::rename(folder + u"stage_libros.dbf"_s, folder + u"libros.dbf"_s);
    ASSERT_TRUE(kzip::createArchive(archive, { (dir / "libros.dbf") }).status);
    files.push(QString::fromStdString(archive));
    QStringList row;
    testsupport::driveModal([] { ZIPRESTORE(); },
        [&](QDialog* dlg) {
            EXPECT_EQ(dlg->windowTitle(), u"Kestrova 7.5 - restaurar copia de seguridad"_s);
            testsupport::pressButton(dlg, 105);
            auto* grid = dlg->findChild<kit::TXBrowse*>();
            grid->source()->goToKey(1);
            for (int f = 0; f < 3; ++f)
                row << grid->source()->fieldValue(f).toString();
            testsupport::pressButton(dlg, 1);
        });
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0], u" libros.dbf"_s);
    EXPECT_EQ(row[1], u"          2  KB"_s); // "@E 999,999,999 " then " KB"
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'N'));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("autores"));
    EXPECT_EQ(answers.texts(),
        QStringList { u"La restauración del fichero de copia de seguridad se realizó correctamente."_s });
    EXPECT_EQ(calls, (QStringList { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s }));
}

TEST_F(BackupTest, RestoreWithoutArchiveOrFromAForeignFileFails)
{
    testsupport::driveModal([] { ZIPRESTORE(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    EXPECT_EQ(answers.texts(), QStringList { u"La restauración del fichero de copia de seguridad ha fallado."_s });
    EXPECT_TRUE(calls.isEmpty());

    answers.clear();
    ASSERT_TRUE(testsupport::writeFile(folder + u"falso.zip"_s, "no soy un zip"));
    files.push(folder + u"falso.zip"_s);
    testsupport::driveModal([] { ZIPRESTORE(); },
        [](QDialog* dlg) {
            testsupport::pressButton(dlg, 105);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(answers.texts(),
        (QStringList { u"El fichero no es un fichero ZIP válido o parece estar dañado."_s,
            u"La restauración del fichero de copia de seguridad ha fallado.\r\n\r\n"
            "El fichero no es un fichero ZIP válido o parece estar dañado.\r\n"
            "No se ha cambiado ningún fichero de la carpeta de datos."_s }));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
}

// The archive's last member is damaged: the members before it, already
// read, must not be swapped in without it.
TEST_F(BackupTest, RestoreOfADamagedArchiveReplacesNothingAndSaysSo)
{
    const std::string archive = (dir / "copia.zip").string();
    ASSERT_TRUE(testsupport::writeFile(folder + u"autores.dbf"_s, "new autores"));
    ASSERT_TRUE(testsupport::writeFile(folder + u"libros.dbf"_s, QByteArray(3000, 'N')));
    ASSERT_TRUE(kzip::createArchive(archive, { dir / "autores.dbf", dir / "libros.dbf" }, 0).status);
    QByteArray bytes = testsupport::readFile(QString::fromStdString(archive));
    const qsizetype data = bytes.indexOf("NNNN");
    ASSERT_GT(data, 0);
    bytes[data + 100] = 'X';
    ASSERT_TRUE(testsupport::writeFile(QString::fromStdString(archive), bytes));
    files.push(QString::fromStdString(archive));
    testsupport::driveModal([] { ZIPRESTORE(); },
        [](QDialog* dlg) {
            testsupport::pressButton(dlg, 105);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(answers.texts(),
        QStringList { u"La restauración del fichero de copia de seguridad ha fallado.\r\n\r\n"
                      "El fichero no es un fichero ZIP válido o parece estar dañado.\r\n"
                      "No se ha cambiado ningún fichero de la carpeta de datos."_s });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("autores"));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
    EXPECT_EQ(QDir(app->cDbfPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(BackupTest, BackupLeavesWorkFilesOut)
{
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf.tmp~"_s, "stale"));
    const BackupFiles listed = listBackupFiles(app->cDbfPath);
    EXPECT_EQ(listed.paths.size(), 3);
    for (const QString& p : listed.paths)
        EXPECT_FALSE(p.endsWith(u".tmp~"_s)) << p.toStdString();
}

TEST_F(BackupTest, RefusedWhileADialogIsOpenOverTheCollectionWindow)
{
    QWidget collection;
    app->oDlg = &collection;
    app->nEdit = 1;
    ZIPBACKUP();
    ZIPRESTORE();
    EXPECT_EQ(answers.texts(),
        (QStringList { u"No puede hacer copias de seguridad hasta que no cierre las ventanas abiertas sobre el "
                       "mantenimiento que está manejando."_s,
            u"No puede restaurar copias de seguridad hasta que no cierre las ventanas abiertas sobre "
            "el mantenimiento que está manejando."_s }));
    app->oDlg = nullptr;
}

} // namespace
