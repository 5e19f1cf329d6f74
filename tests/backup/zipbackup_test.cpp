// Backup and restore of the data folder, driven through their dialogs with
// scripted file choices and answers.
#include "backup/zipbackup.h"
#include "lock_holder.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/filedialogs.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"
#include "platform/zip/archive.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "table_holders.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    QStringList failingFollowUp; // the recorded rebuild or re-index that fails (having said why)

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
                return QVariant(!failingFollowUp.contains(name));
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

    // Restores `archive` through the dialog, as the user does.
    void restore(const QString& archive)
    {
        files.push(archive);
        testsupport::driveModal([] { ZIPRESTORE(); },
            [](QDialog* dlg) {
                testsupport::pressButton(dlg, 105);
                testsupport::pressButton(dlg, 1);
            });
    }
    // The message of a refused restore, for a reason.
    static QString refusal(const QString& reason)
    {
        return u"La restauración del fichero de copia de seguridad ha fallado.\r\n\r\n"_s + reason
            + u"\r\nNo se ha cambiado ningún fichero de la carpeta de datos."_s;
    }
};

// A member of a crafted archive: its name, its bytes and, when not zero, the
// Unix file mode its attributes carry (as an archiver on Unix stores it).
struct Crafted {
    std::string name;
    std::string data;
    unsigned mode = 0;
};

QString writeZip(const std::filesystem::path& archive, const std::vector<Crafted>& members)
{
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zf, nullptr);
    for (const Crafted& m : members) {
        zip_fileinfo info {};
        info.external_fa = static_cast<uLong>(m.mode) << 16;
        const uLong madeBy = m.mode ? (3u << 8) | 20u : 0u; // 3: Unix
        EXPECT_EQ(zipOpenNewFileInZip4_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
            ZIP_OK);
        zipWriteInFileInZip(zf, m.data.data(), static_cast<unsigned>(m.data.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return QString::fromStdString(archive.string());
}

QString invalidName(const QString& name)
{
    return u"El fichero ZIP contiene un nombre de fichero no válido o repetido: \""_s + name + u"\"."_s;
}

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
    const auto members = kzip::listArchive(archive.toStdString());
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(members->size(), 3u);
}

// A pipe in the data folder is no data file: opening it for the backup
// would wait for a writer that never comes.
TEST_F(BackupTest, OnlyPlainFilesAreBackedUp)
{
    ASSERT_EQ(::mkfifo((app->cDbfPath + u"tubo.dbf"_s).toLocal8Bit().constData(), 0644), 0);
    const BackupFiles listed = listBackupFiles(app->cDbfPath);
    QStringList names;
    for (const QVariantList& row : listed.rows)
        names << row[0].toString();
    EXPECT_EQ(names, (QStringList { u"Agenda.fpt"_s, u"autores.dbf"_s, u"libros.dbf"_s }));
    EXPECT_EQ(listed.paths.size(), 3);
}

// A file that cannot be read when the backup comes to it (gone since the
// list was shown, or not readable) is left out, and the user told which:
// the copy must not pass for a whole one.
TEST_F(BackupTest, AFileLeftOutIsNamed)
{
    testsupport::driveModal([] { ZIPBACKUP(); },
        [this](QDialog* dlg) {
            QFile::remove(app->cDbfPath + u"autores.dbf"_s);
            testsupport::pressButton(dlg, 1);
        });
    EXPECT_EQ(answers.texts(),
        (QStringList { u"La creación del fichero de copia de seguridad se realizó correctamente."_s,
            u"La copia de seguridad no incluye este fichero de la carpeta de datos, que no se ha podido leer: "
            "\"autores.dbf\"."_s }));
    const auto members
        = kzip::listArchive((app->cZipPath + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".ZIP"_s).toStdString());
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(members->size(), 2u);
}

TEST_F(BackupTest, SecondBackupOfTheDayAsksAndReplaces)
{
    testsupport::driveModal([] { ZIPBACKUP(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    QFile::remove(app->cDbfPath + u"autores.dbf"_s);
    answers.clear();
    answers.pushAnswer(true);
    testsupport::driveModal([] { ZIPBACKUP(); }, [](QDialog* dlg) { testsupport::pressButton(dlg, 1); });
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[0], u"El fichero de destino especificado ya existe.\r\n\r\n¿Desea reemplazarlo?"_s);
    const QString archive = app->cZipPath + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".ZIP"_s;
    const auto members = kzip::listArchive(archive.toStdString());
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(members->size(), 2u);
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
    ASSERT_TRUE(kzip::createArchive(archive, { (dir / "libros.dbf") }).status.ok());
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
    // Both ran to their end: nothing is left for the next start.
    EXPECT_FALSE(kzip::restoreMarkWaits(app->cDbfPath.toStdString()));
    calls.clear();
    EXPECT_FALSE(ZIPRESTOREPENDIENTE());
    EXPECT_TRUE(calls.isEmpty());
}

// What the next start says of a restore left unfinished, by how far it got.
const QString kFilesInPlace = u"La última restauración de una copia de seguridad quedó sin terminar: sus ficheros ya "
                              "se habían puesto en la carpeta de datos, pero no se habían terminado de actualizar los "
                              "ficheros de datos ni de regenerar los índices"_s;
const QString kRebuilt = u"La última restauración de una copia de seguridad quedó sin terminar: sus ficheros ya se "
                         "habían puesto en la carpeta de datos y se habían actualizado, pero no se habían terminado "
                         "de regenerar los índices"_s;

// A rebuild or re-index after a restore that fails (each says why) leaves
// the restore unfinished: the user is told what did not run and that it is
// tried again at the next start, and the next start does what is left (the
// re-index alone once the rebuild has run), until both have run to their end.
TEST_F(BackupTest, AFollowUpThatFailsIsTriedAgainAtTheNextStart)
{
    const QString archive = writeZip(dir / "copia.zip", { { "libros.dbf", "new table" } });
    struct Case {
        QString failing;
        QString toldNow;
        QString toldAtStart; // what the start says got done
        QStringList runAtStart;
    };
    const Case cases[] = {
        { u"UT_ACTUALIZAR"_s,
            u"Tras restaurar la copia de seguridad no se han podido actualizar los ficheros de datos por los motivos "
            "indicados antes; se intentará de nuevo, con la regeneración de los índices, al iniciar el programa."_s,
            kFilesInPlace, { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s } },
        { u"UT_INDEXAR"_s,
            u"Tras restaurar la copia de seguridad y actualizar los ficheros de datos no se han podido regenerar los "
            "índices por los motivos indicados antes; se intentará de nuevo al iniciar el programa."_s,
            kRebuilt, { u"UT_INDEXAR(false)"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.toStdString());
        answers.clear();
        calls.clear();
        failingFollowUp = QStringList { c.failing };
        restore(archive);
        EXPECT_EQ(answers.texts(),
            (QStringList {
                u"La restauración del fichero de copia de seguridad se realizó correctamente."_s, c.toldNow }));

        answers.clear();
        calls.clear();
        EXPECT_FALSE(ZIPRESTOREPENDIENTE());
        EXPECT_EQ(calls, c.runAtStart);
        EXPECT_EQ(answers.texts(),
            QStringList { c.toldAtStart
                + u", y tampoco ahora se ha podido terminar por los motivos indicados antes; se intentará de nuevo al "
                  "iniciar el programa."_s });

        answers.clear();
        calls.clear();
        failingFollowUp.clear();
        EXPECT_TRUE(ZIPRESTOREPENDIENTE());
        EXPECT_EQ(calls, c.runAtStart);
        EXPECT_EQ(answers.texts(), QStringList { c.toldAtStart + u"; ahora se ha terminado."_s });
        EXPECT_FALSE(ZIPRESTOREPENDIENTE());
    }

    // A restore over one whose rebuild ran needs its own rebuild.
    failingFollowUp = QStringList { u"UT_INDEXAR"_s };
    restore(archive);
    failingFollowUp = QStringList { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s };
    restore(archive);
    failingFollowUp.clear();
    calls.clear();
    EXPECT_TRUE(ZIPRESTOREPENDIENTE());
    EXPECT_EQ(calls, (QStringList { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s }));
}

// The rebuild and the re-index ran, but the disk refuses the removal of the
// restore's mark: the restore does not pass for finished and clean; the user
// is told that a later start may re-index again.
TEST_F(BackupTest, AMarkThatCannotBeTakenAwayIsTold)
{
    const QString archive = writeZip(dir / "copia.zip", { { "libros.dbf", "new table" } });
    const std::string data = app->cDbfPath.toStdString();
    defineEntry(u"UT_INDEXAR"_s, [&](const QVariantList&) {
        testsupport::PowerCut::start(data, 1); // every call from here on fails
        return QVariant(true);
    });
    restore(archive);
    testsupport::PowerCut::stop();
    EXPECT_EQ(answers.texts(),
        (QStringList { u"La restauración del fichero de copia de seguridad se realizó correctamente."_s,
            u"Se han actualizado los ficheros de datos y regenerado los índices de la copia restaurada, pero no se ha "
            "podido quitar de la carpeta de datos \""_s
                + app->cDbfPath
                + u"\" la marca de que faltaba hacerlo (el disco ha devuelto un error): puede que al iniciar el "
                  "programa se vuelvan a regenerar los índices."_s }));
    EXPECT_TRUE(kzip::restoreMarkWaits(data));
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
            refusal(
                u"El fichero \""_s + folder + u"falso.zip\" no es un fichero ZIP válido o parece estar dañado."_s) }));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
}

// The archive's last member is damaged: the members before it, already
// read, must not be swapped in without it.
TEST_F(BackupTest, RestoreOfADamagedArchiveReplacesNothingAndSaysSo)
{
    const std::string archive = (dir / "copia.zip").string();
    ASSERT_TRUE(testsupport::writeFile(folder + u"autores.dbf"_s, "new autores"));
    ASSERT_TRUE(testsupport::writeFile(folder + u"libros.dbf"_s, QByteArray(3000, 'N')));
    ASSERT_TRUE(kzip::createArchive(archive, { dir / "autores.dbf", dir / "libros.dbf" }, 0).status.ok());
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
        QStringList { refusal(u"El fichero \""_s + QString::fromStdString(archive)
            + u"\" no es un fichero ZIP válido o parece estar dañado: no se puede leer su fichero \"libros.dbf\"."_s) });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("autores"));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
    EXPECT_EQ(QDir(app->cDbfPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_TRUE(calls.isEmpty());
}

// A member may replace only a file: a folder of the data folder with a
// member's name (with the pictures in it), or a link, stops the restore
// before anything changes.
TEST_F(BackupTest, RestoreNeverReplacesAFolderOrALinkOfTheDataFolder)
{
    ASSERT_TRUE(QDir().mkpath(app->cDbfPath + u"fotos"_s));
    ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"fotos/portada1.jpg"_s, "jpeg"));
    ASSERT_TRUE(testsupport::writeFile(folder + u"fuera.dbf"_s, "outside"));
    ASSERT_EQ(::symlink((folder + u"fuera.dbf"_s).toLocal8Bit().constData(),
                  (app->cDbfPath + u"Enlace.dbf"_s).toLocal8Bit().constData()),
        0);
    const QString reason = u"En la carpeta de datos hay una carpeta, un enlace u otro elemento que no es un fichero "
                           "con el nombre de un fichero de la copia: \"%1\"."_s;
    // The folder's own name for it is the one shown.
    for (const auto& [name, shown] : std::vector<std::pair<std::string, QString>> {
             { "fotos", u"fotos"_s }, { "FOTOS", u"fotos"_s }, { "enlace.dbf", u"Enlace.dbf"_s } }) {
        SCOPED_TRACE(name);
        answers.clear();
        restore(writeZip(dir / "copia.zip", { { "libros.dbf", "new table" }, { name, "a plain file" } }));
        EXPECT_EQ(answers.texts(), QStringList { refusal(reason.arg(shown)) });
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"fotos/portada1.jpg"_s), QByteArray("jpeg"));
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"Enlace.dbf"_s), QByteArray("outside"));
        EXPECT_EQ(QFileInfo(app->cDbfPath + u"Enlace.dbf"_s).symLinkTarget(), folder + u"fuera.dbf"_s);
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
        EXPECT_EQ(QDir(app->cDbfPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
    }
    EXPECT_TRUE(calls.isEmpty());
}

// A member stored as a symbolic link (or a folder, a device) is never
// written as a file.
TEST_F(BackupTest, RestoreRefusesMembersThatAreNotFiles)
{
    for (const unsigned mode : { S_IFLNK | 0777u, S_IFDIR | 0755u, S_IFCHR | 0644u }) {
        SCOPED_TRACE(mode);
        answers.clear();
        restore(writeZip(dir / "copia.zip", { { "libros.dbf", "new table" }, { "passwd.dbf", "/etc/passwd", mode } }));
        EXPECT_EQ(answers.texts(),
            QStringList { refusal(u"El fichero ZIP contiene enlaces, carpetas u otros elementos que no son "
                                  "ficheros: \"passwd.dbf\"."_s) });
        EXPECT_FALSE(QFileInfo::exists(app->cDbfPath + u"passwd.dbf"_s));
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
    }
    // A plain file's mode is no obstacle, nor are permission bits without a
    // file type, as Python's zipfile and other archivers store them.
    for (const unsigned mode : { S_IFREG | 0644u, 0644u, 0600u }) {
        SCOPED_TRACE(mode);
        answers.clear();
        restore(writeZip(dir / "copia.zip", { { "libros.dbf", "new table", mode }, { "nuevo.dbf", "added", mode } }));
        EXPECT_EQ(answers.texts(),
            QStringList { u"La restauración del fichero de copia de seguridad se realizó correctamente."_s });
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("new table"));
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"nuevo.dbf"_s), QByteArray("added"));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, QByteArray(2000, 'L')));
        QFile::remove(app->cDbfPath + u"nuevo.dbf"_s);
    }
}

// A name with a line break could be read back from the swap's journal as
// two names, and the undo of a failed or killed swap would then remove a
// table the archive never held. Such names are refused, and names too long
// for the folder's file system too: the folder is fine, the names are not.
TEST_F(BackupTest, RestoreRefusesNamesWithControlCharactersOrTooLong)
{
    const QString archive = writeZip(dir / "copia.zip",
        { { "x\nlibros.dbf", "new" }, { "x\tautores.dbf", "new" }, { "autores.dbf", "new autores" } });
    // The last member's swap fails: what the undo leaves must be the old folder.
    kzip::TEST_setSwapHook([](const std::string& name) { return name != "autores.dbf"; });
    restore(archive);
    kzip::TEST_setSwapHook({});
    EXPECT_EQ(answers.texts(), QStringList { refusal(invalidName(u"x?libros.dbf"_s)) });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("autores"));
    EXPECT_EQ(QDir(app->cDbfPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);

    // Killed at that point instead: the next restore undoes the swap first.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kzip::TEST_setSwapHook([](const std::string& name) {
            if (name == "autores.dbf")
                ::_exit(100);
            return true;
        });
        kzip::ExtractResult outcome;
        const bool ok = DOMAKEUNZIP(nullptr, archive, app->cDbfPath, 3, nullptr, &outcome);
        ::_exit(ok ? 0 : static_cast<int>(outcome.status.code()) + 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kzip::Code::UnsafeName) + 1);
    answers.clear();
    restore(writeZip(dir / "otra.zip", { { "Agenda.fpt", "new memo" } }));
    EXPECT_EQ(answers.texts(),
        QStringList { u"La restauración del fichero de copia de seguridad se realizó correctamente."_s });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"Agenda.fpt"_s), QByteArray("new memo"));

    answers.clear();
    restore(writeZip(dir / "copia.zip", { { std::string(300, 'n') + ".dbf", "x" }, { "libros.dbf", "new" } }));
    EXPECT_EQ(answers.texts(), QStringList { refusal(invalidName(QString(300, u'n') + u".dbf"_s)) });
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray(2000, 'L'));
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

// A name typed into the field was never listed: the bar still runs over its
// members.
TEST_F(BackupTest, TheBarFollowsTheMembersOfATypedName)
{
    const QString archive = writeZip(dir / "copia.zip", { { "libros.dbf", "a" }, { "b.dbf", "b" }, { "c.dbf", "c" } });
    QProgressBar bar;
    ASSERT_TRUE(DOMAKEUNZIP(&bar, archive, app->cDbfPath, 0, nullptr));
    EXPECT_EQ(bar.maximum(), 3);
    EXPECT_EQ(bar.value(), 3);
}

// Every file of the data folder, name and contents.
QMap<QString, QByteArray> folderFiles(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        out[name] = testsupport::readFile(folder + name);
    return out;
}

// A disk that refuses every call from the rename that swaps libros.dbf in:
// autores.dbf is the archive's by then and cannot be put back. The box says
// the folder is mixed (not that nothing changed), the rebuild does not run,
// a backup is refused, and the next start puts the old files back and says so.
TEST_F(BackupTest, ARestoreWhoseUndoTheDiskRefusesSaysTheFolderIsMixed)
{
    const QString archive = writeZip(dir / "copia.zip", { { "autores.dbf", "new authors" }, { "libros.dbf", "new" } });
    const auto before = folderFiles(app->cDbfPath);
    const std::string data = app->cDbfPath.toStdString();
    kzip::TEST_setSwapHook([&](const std::string& name) {
        if (name == "libros.dbf")
            testsupport::PowerCut::start(data, 1);
        return true;
    });
    restore(archive);
    kzip::TEST_setSwapHook({});
    ASSERT_EQ(answers.texts().size(), 1);
    const QString told = answers.texts().front();
    EXPECT_TRUE(told.startsWith(u"La restauración del fichero de copia de seguridad ha fallado.\r\n\r\n"_s))
        << told.toStdString();
    EXPECT_TRUE(told.contains(u"tiene ficheros de la copia mezclados con los que había antes, porque el disco no ha "
                              "permitido volver a ponerlos. Los que había antes se conservan en su carpeta "
                              "\".kestrova-restore-"_s))
        << told.toStdString();
    EXPECT_FALSE(told.contains(u"No se ha cambiado ningún fichero"_s)) << told.toStdString();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"autores.dbf"_s), QByteArray("new authors"));

    // Still refusing: a backup would pass the mixture off as the data.
    answers.clear();
    {
        QObject scope; // the guard below goes with it
        QTimer::singleShot(100, &scope, [] {
            if (QWidget* dlg = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "the backup dialog opened";
                dlg->close();
            }
        });
        ZIPBACKUP();
    }
    testsupport::PowerCut::stop();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().front().startsWith(u"No se puede hacer la copia de seguridad: la carpeta de datos"_s));

    // The next start, the disk mended.
    answers.clear();
    EXPECT_FALSE(ZIPRESTOREPENDIENTE());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(answers.texts(),
        QStringList { u"La última restauración de una copia de seguridad no llegó a poner todos sus ficheros en la "
                      "carpeta de datos (se interrumpió, o falló y no se pudo deshacer entonces). Antes de empezar "
                      "se han vuelto a poner los ficheros que había antes de ella: los datos son los de antes de la "
                      "restauración, y la copia no se ha restaurado."_s });
    EXPECT_EQ(folderFiles(app->cDbfPath), before);
}

// Another copy of the program holds a table open (the engine's own open, in
// another process), or another program holds a record lock on it: the
// restore refuses, naming the file, and changes nothing; the rebuild and the
// re-index do not run. Let go, the same restore goes through.
TEST_F(BackupTest, RestoreRefusedWhileAnotherProgramHoldsATable)
{
    const std::string held = (app->cDbfPath + u"libros.dbf"_s).toStdString();
    const auto holders = testsupport::waysToHoldATable(held);
    const QString archive = writeZip(dir / "copia.zip", { { "LIBROS.DBF", "new table" }, { "autores.dbf", "new" } });
    for (const auto& [what, hold] : holders) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, QByteArray(2000, 'L')));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "autores"));
        answers.clear();
        calls.clear();
        const auto before = folderFiles(app->cDbfPath);
        testsupport::LockHolder holder(hold);
        ASSERT_TRUE(holder.holding());
        restore(archive);
        EXPECT_EQ(answers.texts(),
            QStringList { refusal(u"El fichero \"libros.dbf\" lo tiene abierto otro programa u otra copia de "
                                  "Kestrova."_s)
                + u"\r\n\r\nCierre el otro programa y vuelva a intentarlo."_s });
        EXPECT_EQ(folderFiles(app->cDbfPath), before);
        EXPECT_TRUE(calls.isEmpty());

        holder.letGo();
        answers.clear();
        restore(archive);
        EXPECT_EQ(answers.texts(),
            QStringList { u"La restauración del fichero de copia de seguridad se realizó correctamente."_s });
        EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("new table"));
    }
}

// A failed backup says why: the file or folder at fault and the cause, in
// the words the tables' own failures use; an archive of that name is left
// as it was.
TEST_F(BackupTest, AFailedBackupSaysWhy)
{
    const QString zips = app->cZipPath;
    const QString archive = zips + u"copia.zip"_s;
    ASSERT_TRUE(testsupport::writeFile(archive, "yesterday's backup"));
    const auto backUp = [&](const QString& name) {
        answers.clear();
        answers.pushAnswer(true); // replace the archive of that name
        files.push(name);
        testsupport::driveModal([] { ZIPBACKUP(); },
            [](QDialog* dlg) {
                testsupport::pressButton(dlg, 105);
                testsupport::pressButton(dlg, 1);
            });
    };
    const QString failed = u"La creación del fichero de copia de seguridad falló.\r\n\r\n"_s;
    const QString cannotWrite = u"No se ha podido escribir el fichero \""_s + archive + u"\": "_s;

    // A full disk, and a device that fails: each said as it is.
    for (const auto& [error, why] :
        std::vector<std::pair<int, QString>> {
            { ENOSPC,
                u"no queda espacio suficiente en el disco.\r\n\r\nLibere espacio en ese disco o haga la copia en otro."_s },
            { EIO, u"el sistema ha devuelto un error al escribir en el disco."_s } }) {
        SCOPED_TRACE(error);
        testsupport::PowerCut::failWrites(zips.toStdString(), error);
        backUp(archive);
        testsupport::PowerCut::stop();
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_EQ(answers.texts()[1], failed + cannotWrite + why);
        EXPECT_EQ(testsupport::readFile(archive), QByteArray("yesterday's backup"));
    }

    // A folder that is not there.
    backUp(folder + u"no/existe/copia.zip"_s);
    EXPECT_EQ(answers.texts(), QStringList { failed + u"La carpeta \""_s + folder + u"no/existe\" no existe."_s });

    // A table another copy of the program has open for writing.
    testsupport::LockHolder holder([held = (app->cDbfPath + u"autores.dbf"_s).toStdString()] {
        auto f = dbf::File::open(held, dbf::Access::readWrite);
        return f.ok() && new dbf::File(std::move(*f)) != nullptr;
    });
    ASSERT_TRUE(holder.holding());
    backUp(archive);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts()[1],
        failed
            + u"El fichero \"autores.dbf\" lo tiene abierto otro programa u otra copia de Kestrova.\r\n\r\n"
              "Cierre el otro programa y vuelva a intentarlo."_s);
    EXPECT_EQ(testsupport::readFile(archive), QByteArray("yesterday's backup"));
}

// Every reason the system gives for a failed backup is told as it is, never
// as a list of what it might have been: a folder that cannot be written is
// not a full disk. A data file that cannot be read is named as such.
// A refused restore names the member or the folder at fault and the cause.
TEST(RestoreFailureReason, NamesTheMemberAndTheCause)
{
    const auto failure = [](kzip::Code code, std::string culprit, int error = 0) {
        kzip::ExtractResult result;
        result.status = kzip::Status::failure(code, "detail");
        result.culprit = std::move(culprit);
        result.systemError = error;
        return result;
    };
    const struct {
        const char* what;
        kzip::ExtractResult result;
        QString expected;
    } cases[] = {
        { "a member larger than a data file can be", failure(kzip::Code::TooLarge, "libros.dbf"),
            u"El fichero \"libros.dbf\" del fichero ZIP \"/copias/hoy.zip\" dice ocupar más de lo que puede ocupar un "
            "fichero de datos (4 GB): la copia está dañada o no es una copia de los datos del programa."_s },
        { "more members than files may be open at once", failure(kzip::Code::TooManyFiles, "", EMFILE),
            u"No se puede restaurar el fichero ZIP \"/copias/hoy.zip\": tiene más ficheros de los que el sistema "
            "permite tener abiertos a la vez."_s },
        { "members that do not fit on the disk", failure(kzip::Code::NoSpace, "", ENOSPC),
            u"No hay espacio suficiente en el disco de la carpeta de datos \"/datos\"."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(restoreFailureReason(c.result, u"/copias/hoy.zip"_s, u"/datos"_s), c.expected);
    }
}

TEST(BackupFailureReason, SaysTheCauseTheSystemGave)
{
    const QString archive = u"/copias/hoy.zip"_s;
    const QString cannotWrite = u"No se ha podido escribir el fichero \"/copias/hoy.zip\": "_s;
    const auto failure = [](kzip::Code code, int error, std::filesystem::path culprit = {}) {
        kzip::CreateResult result;
        result.status = kzip::Status::failure(code, "detail");
        result.systemError = error;
        result.culprit = std::move(culprit);
        return result;
    };
    const struct {
        const char* what;
        kzip::CreateResult result;
        QString expected;
    } cases[] = {
        { "a full disk", failure(kzip::Code::WriteFailed, ENOSPC),
            cannotWrite
                + u"no queda espacio suficiente en el disco.\r\n\r\nLibere espacio en ese disco o haga la copia en otro."_s },
        { "a quota used up", failure(kzip::Code::WriteFailed, EDQUOT),
            cannotWrite
                + u"no queda espacio suficiente en el disco.\r\n\r\nLibere espacio en ese disco o haga la copia en otro."_s },
        { "a read-only disk", failure(kzip::Code::CannotOpen, EROFS),
            cannotWrite
                + u"la carpeta \"/copias\" está en un disco de solo lectura.\r\n\r\nHaga la copia en otra carpeta."_s },
        { "a folder without permission", failure(kzip::Code::CannotOpen, EACCES),
            cannotWrite
                + u"no tiene permiso para escribir en la carpeta \"/copias\".\r\n\r\nHaga la copia en otra carpeta."_s },
        { "a missing folder", failure(kzip::Code::CannotOpen, ENOENT), u"La carpeta \"/copias\" no existe."_s },
        { "a failing device", failure(kzip::Code::WriteFailed, EIO),
            cannotWrite + u"el sistema ha devuelto un error al escribir en el disco."_s },
        { "a data file that cannot be read", failure(kzip::Code::WriteFailed, EIO, "/datos/libros.fpt"),
            u"No se ha podido leer el fichero \"libros.fpt\" de la carpeta de datos: el sistema ha devuelto un error "
            "al leerlo."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(backupFailureReason(c.result, archive), c.expected);
    }
}

// A restore whose program is ended from outside before the rebuild and the
// re-index that follow it have run: by SIGTERM (a log-out) arriving while
// the files are being swapped in, which lets the swap finish, or by SIGKILL
// (a forced end) during the rebuild. The next start finishes the restore and
// says so. Killed while swapping, the restore is undone instead, which the
// next start says, and there is nothing to finish. The ended program is a child process
// (this test program again, running only the child's test).
const char* kChildFolder = "KESTROVA_RESTORE_ENDED_FOLDER";
const char* kChildHow = "KESTROVA_RESTORE_ENDED_HOW";

TEST_F(BackupTest, ChildRestoresUntilEnded)
{
    const QString parentFolder = qEnvironmentVariable(kChildFolder);
    if (parentFolder.isEmpty())
        GTEST_SKIP() << "run by ARestoreEndedFromOutside";
    const QString how = qEnvironmentVariable(kChildHow);
    setOApp(nullptr);
    app = std::make_unique<TApplication>(parentFolder);
    setOApp(app.get());
    closeTablesOnTermination();
    int swaps = 0;
    kzip::TEST_setSwapHook([&](const std::string&) {
        ++swaps;
        if (how == u"term while swapping"_s && swaps == 1)
            ::kill(::getpid(), SIGTERM);
        if (how == u"kill while swapping"_s && swaps == 2)
            ::raise(SIGKILL);
        return true;
    });
    defineEntry(u"UT_INDEXAR"_s, [&](const QVariantList&) {
        ::raise(SIGKILL);
        return QVariant(false);
    });
    // The rebuild lets events through while it runs, as the real one's
    // progress dialog does; the program is ended before it is over.
    defineEntry(u"UT_ACTUALIZAR"_s, [&](const QVariantList&) {
        if (how == u"kill in the rebuild"_s)
            ::raise(SIGKILL);
        if (how == u"kill in the re-index"_s)
            return QVariant(true);
        testsupport::waitToBeEnded();
        return QVariant(true);
    });
    restore(parentFolder + u"copia.zip"_s);
    ADD_FAILURE() << "the program was not ended";
}

TEST_F(BackupTest, ARestoreEndedFromOutside)
{
    if (qEnvironmentVariableIsSet(kChildFolder))
        GTEST_SKIP();
    struct Case {
        const char* how;
        int signal;
        bool restored; // the archive's files stand after the next start
        QString told; // what the next start says got done
        QStringList run; // what the next start runs
    };
    const QStringList both { u"UT_ACTUALIZAR()"_s, u"UT_INDEXAR(false)"_s };
    const Case cases[] = {
        { "term while swapping", SIGTERM, true, kFilesInPlace, both },
        { "kill in the rebuild", SIGKILL, true, kFilesInPlace, both },
        { "kill in the re-index", SIGKILL, true, kRebuilt, { u"UT_INDEXAR(false)"_s } },
        { "kill while swapping", SIGKILL, false, {}, {} },
    };
    const QString archive = writeZip(dir / "copia.zip",
        { { "libros.dbf", "new table" }, { "autores.dbf", "new authors" }, { "nuevo.dbf", "added" } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"libros.dbf"_s, QByteArray(2000, 'L')));
        ASSERT_TRUE(testsupport::writeFile(app->cDbfPath + u"autores.dbf"_s, "autores"));
        QFile::remove(app->cDbfPath + u"nuevo.dbf"_s);
        const auto before = folderFiles(app->cDbfPath);

        QProcess child;
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kChildFolder), folder);
        env.insert(QString::fromLatin1(kChildHow), QString::fromLatin1(c.how));
        testsupport::startTestChild(child, u"BackupTest.ChildRestoresUntilEnded"_s, env, folder + u"child-tmp"_s);
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), c.signal) << output.toStdString();

        // The next start.
        answers.clear();
        calls.clear();
        EXPECT_EQ(ZIPRESTOREPENDIENTE(), c.restored);
        if (c.restored) {
            EXPECT_EQ(calls, c.run);
            EXPECT_EQ(answers.texts(), QStringList { c.told + u"; ahora se ha terminado."_s });
            EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"libros.dbf"_s), QByteArray("new table"));
            EXPECT_EQ(testsupport::readFile(app->cDbfPath + u"nuevo.dbf"_s), QByteArray("added"));
        } else {
            // The swap is undone, and that repair is told.
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_EQ(answers.texts(),
                QStringList { u"La última restauración de una copia de seguridad no llegó a poner todos sus ficheros "
                              "en la carpeta de datos (se interrumpió, o falló y no se pudo deshacer entonces). Antes "
                              "de empezar se han vuelto a poner los ficheros que había antes de ella: los datos son "
                              "los de antes de la restauración, y la copia no se ha restaurado."_s });
            EXPECT_EQ(folderFiles(app->cDbfPath), before);
        }
        // Finished once: the start after it has nothing to do.
        calls.clear();
        EXPECT_FALSE(ZIPRESTOREPENDIENTE());
        EXPECT_TRUE(calls.isEmpty());
        QDir(folder + u"child-tmp"_s).removeRecursively();
    }
}

} // namespace
