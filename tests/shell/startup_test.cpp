// Start-up and shut-down of the application object: the settings it writes,
// the folders it creates, the rebuilds it asks for, the placement it keeps,
// and the close that a dialog over the collection window refuses.
#include "disk_full.h"
#include "platform/dbf/bulk.h"
#include "platform/dbf/table.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "power_cut.h"
#include "qt_support.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "shell/settings.h"
#include "test_support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using testsupport::RecordedCall;

namespace {

// Each of these entry points is replaced by a recorder for the whole fixture, so a start-up runs
// none of the real rebuild, open, close, tip or settings code; each call is noted with its
// arguments and answers true.
const QStringList kRecorded = { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s, u"DBCLOSEALL"_s,
    u"TIPOFDAY"_s, u"UTCONFIGAPP"_s };

// Each test gets its own temporary folder, a settings file path inside it, and an application
// object that start() creates and the destructor takes down.
class StartupTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString folder = QString::fromStdString(dir.str()) + u'/';
    QString ini = folder + u"kestrova.ini"_s;
    // Stands in for the message boxes: the tests read the texts shown through texts() and empty it
    // with clear() between cases.
    kit::ScriptedResponder responder;
    // Every call to a recorded entry point, in the order it was made; callNames() and the indexed
    // checks on args read it.
    std::vector<RecordedCall> calls;
    // Installed with setOAGet in the constructor and taken out again in the destructor, before the
    // fixture's own members go.
    TAGet cache;
    // Empty until start(); tests that start more than once take it down themselves first, in the
    // same order as the destructor.
    std::unique_ptr<TApplication> app;

    StartupTest()
    {
        // The lambda captures this and the name, so the record goes into this fixture's calls
        // under the entry point's own name.
        for (const QString& name : kRecorded)
            defineEntry(name, [this, name](const QVariantList& args) {
                calls.push_back({ name, args });
                return QVariant(true);
            });
        setOAGet(&cache);
    }

    // The order matters: the close check is cleared so the main window can close while the app is
    // destroyed, the global app pointer is cleared before the object it points to goes, and the
    // entry points are undefined last because their lambdas still hold this fixture's this.
    ~StartupTest() override
    {
        // A test may end before start() ran, or before a main window exists, so both are checked.
        if (app && app->oWndMain)
            app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
        setOAGet(nullptr);
        for (const QString& name : kRecorded)
            undefineEntry(name);
    }

    // Replaces the whole settings file with the given bytes; a failed ASSERT here returns only
    // from this helper, and gtest still marks the test failed.
    void writeIni(const QByteArray& text)
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Reads through a fresh profile object and turns an absent key into "<missing>", so absence
    // can be compared like any stored value.
    QString iniValue(const QString& section, const QString& key)
    {
        return kit::PrivateProfile(ini).read(section, key).value_or(u"<missing>"_s);
    }

    // Makes the data folder hold every file the start-up checks.
    void makeAllDataFiles()
    {
        // Only the files are created, empty, with no tables in them; the start-up only looks for
        // their names, and tests rename or remove some of them to cause a rebuild.
        QDir().mkpath(folder + u"datos"_s);
        for (const char* f : { "agenda.dbf", "agenda.cdx", "agenda.fpt", "autores.dbf", "autores.cdx", "cancion.dbf",
                 "cancion.cdx", "candisc.dbf", "candisc.cdx", "categori.dbf", "categori.cdx", "colibros.dbf",
                 "colibros.cdx", "editores.dbf", "editores.cdx", "idiomas.dbf", "idiomas.cdx", "intermed.dbf",
                 "internet.dbf", "internet.cdx", "internet.fpt", "libros.dbf", "libros.cdx", "libros.fpt",
                 "materias.dbf", "materias.cdx", "musica.dbf", "musica.cdx", "musica.fpt", "notas.dbf", "notas.cdx",
                 "soporte.dbf", "soporte.cdx", "software.dbf", "software.cdx", "software.fpt", "videos.dbf",
                 "videos.cdx", "videos.fpt", "ubicaci.dbf", "ubicaci.cdx" }) {
            QFile file(folder + u"datos/"_s + QString::fromLatin1(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The app pointer is set before Show() so that code run during the showing can reach the app
    // through OAPP().
    void start()
    {
        app = std::make_unique<TApplication>(folder);
        setOApp(app.get());
        app->Show();
        // Show() can return before the first display is done, so the wait polls until it is, and a
        // timeout is a fatal failure that ends start().
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->oWndMain->firstDisplayDone(); }));
    }

    QStringList callNames() const
    {
        QStringList out;
        for (const auto& c : calls)
            out << c.name;
        return out;
    }
};

// No settings file and no data folder at all: the first start must fill in every folder key with a
// folder it creates under the program's folder.
TEST_F(StartupTest, FirstStartWritesKeysCreatesFoldersRebuildsAndStoresVersion)
{
    start();
    for (const char* key : { "Dbf", "Zip", "Kvr", "Xml", "Pdf" }) {
        const QString value = iniValue(u"Config"_s, QString::fromLatin1(key));
        EXPECT_TRUE(value.startsWith(folder)) << key;
        EXPECT_TRUE(QFileInfo(value).isDir()) << key;
    }
    EXPECT_EQ(iniValue(u"Config"_s, u"Dbf"_s), folder + u"datos/"_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"CodAut"_s), u".T."_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"CodOblig"_s), u".F."_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"CodZero"_s), u".F."_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"Version"_s), u"7.5"_s);

    // Missing files: rebuild and quiet re-index; then the version change:
    // rebuild and re-index with its success message; then open, close, tip.
    EXPECT_EQ(callNames(),
        (QStringList { u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"DB_OPENALL"_s,
            u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"TIPOFDAY"_s }));
    // The first re-index, after the rebuild for missing files, runs quietly; the second, after the
    // version change, shows its success message.
    EXPECT_EQ(calls[1].args, QVariantList { false });
    EXPECT_EQ(calls[3].args, QVariantList { true });
    // The tip of the day gets the tips file beside the program and true.
    EXPECT_EQ(calls[7].args, (QVariantList { folder + u"tips.ini"_s, true }));
    EXPECT_TRUE(responder.texts().contains(u"Se ha detectado un cambio de versión.\r\nA continuación se "
                                           "actualizarán los ficheros de la aplicación."_s));
    EXPECT_EQ(app->oWndMain->windowTitle(), u"Kestrova 7.5"_s);
    // With no placement stored the main window takes its default size.
    EXPECT_EQ(app->oWndMain->size(), QSize(1024, 768));
}

// Versions that start the same as the current one count as unchanged, including a longer or
// zero-padded form; an older or empty one counts as a change, which rebuilds, shows one box and
// drops the Browse and Report sections.
TEST_F(StartupTest, VersionComparison)
{
    makeAllDataFiles();
    struct Case {
        const char* stored;
        bool change;
    };
    for (const Case& c : { Case { "7.5", false }, Case { "7.5.1", false }, Case { "7.50", false }, Case { "7.4", true },
             Case { "", true } }) {
        writeIni(QByteArray("[Config]\r\nVersion=") + c.stored
            + "\r\n[Browse]\r\nLiAbm-State=x\r\n[Report]\r\nLIReport=1\r\n");
        // Each case starts from nothing recorded and no boxes, so the counts below belong to this
        // start only.
        calls.clear();
        responder.clear();
        start();
        EXPECT_EQ(callNames().contains(u"UT_ACTUALIZAR"_s), c.change) << c.stored;
        EXPECT_EQ(responder.texts().size(), c.change ? 1 : 0) << c.stored;
        EXPECT_EQ(kit::PrivateProfile(ini).sections().contains(u"Browse"_s), !c.change) << c.stored;
        EXPECT_EQ(kit::PrivateProfile(ini).sections().contains(u"Report"_s), !c.change) << c.stored;
        // Whatever was stored, the current version is stored once the start-up is done.
        EXPECT_EQ(iniValue(u"Config"_s, u"Version"_s), u"7.5"_s);
        app->oWndMain->setCloseCheck({});
        setOApp(nullptr);
        app.reset();
    }
}

// The upper-case name must still count as present, and two missing files must cause just one
// rebuild and one re-index; with the version unchanged no box is shown.
TEST_F(StartupTest, OneMissingFileRebuildsOnceAndFilesMatchInAnyCase)
{
    makeAllDataFiles();
    QFile::rename(folder + u"datos/libros.dbf"_s, folder + u"datos/LIBROS.DBF"_s);
    QFile::remove(folder + u"datos/videos.fpt"_s);
    QFile::remove(folder + u"datos/ubicaci.cdx"_s);
    writeIni("[Config]\r\nVersion=7.5\r\n");
    start();
    EXPECT_EQ(callNames(),
        (QStringList {
            u"UT_ACTUALIZAR"_s, u"UT_INDEXAR"_s, u"DB_OPENALL"_s, u"REFCASCADAS"_s, u"DBCLOSEALL"_s, u"TIPOFDAY"_s }));
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(StartupTest, FailedOpenKeepsTheVersionUnstored)
{
    makeAllDataFiles();
    writeIni("[Config]\r\nVersion=7.4\r\n");
    // Defining the name again replaces the recorder from the constructor; the destructor still
    // undefines it because the name is in kRecorded.
    defineEntry(u"DB_OPENALL"_s, [this](const QVariantList&) {
        calls.push_back({ u"DB_OPENALL"_s, {} });
        return QVariant(false);
    });
    start();
    // With the open failing the old version stays stored, so the next start sees the version
    // change again, and the close is never asked for.
    EXPECT_EQ(iniValue(u"Config"_s, u"Version"_s), u"7.4"_s);
    EXPECT_FALSE(callNames().contains(u"DBCLOSEALL"_s));
}

TEST_F(StartupTest, DataFolderThatCannotBeCreatedAsksForTheSettingsAndEndsOnCancel)
{
    // The data folder sits under parents that do not exist, and the start-up must not be able to
    // create it.
    writeIni(("[Config]\r\nDbf=" + folder + "missing/parent/datos/\r\n").toUtf8());
    defineEntry(u"UTCONFIGAPP"_s, [this](const QVariantList& args) {
        calls.push_back({ u"UTCONFIGAPP"_s, args });
        // The dialog cancelled in forced mode: its message, then the end.
        kit::ask(kit::MessageKind::Stop,
            u"El programa no podrá continuar mientras no corrija las rutas a los archivos del programa."_s);
        OAPP()->ExitFromSource();
        return QVariant(false);
    });
    start();
    EXPECT_EQ(callNames(), (QStringList { u"UTCONFIGAPP"_s }));
    // The settings dialog is asked for with true, which the dialog's own comment calls forced
    // mode.
    EXPECT_EQ(calls[0].args, QVariantList { true });
    ASSERT_EQ(responder.texts().size(), 2);
    EXPECT_EQ(responder.texts()[0],
        u"No se han podido encontrar los ficheros de la aplicación en la ruta indicada "
        "en la configuración del programa\r\nPor favor, indique la ubicación correcta en "
        "la casilla 'DATOS'"_s);
    // The program ends before the main window is ever shown, and no version is stored.
    EXPECT_FALSE(app->oWndMain->isVisible());
    EXPECT_EQ(iniValue(u"Config"_s, u"Version"_s), u"<missing>"_s);
}

TEST_F(StartupTest, CloseIsRefusedWhileADialogIsOpenOverTheCollectionWindow)
{
    makeAllDataFiles();
    writeIni("[Config]\r\nVersion=7.5\r\n");
    start();
    // A widget in the main window's client area plays the collection window; with WA_DeleteOnClose
    // it is deleted when the main window closes it.
    auto* collection = new QWidget(app->oWndMain->client());
    collection->setAttribute(Qt::WA_DeleteOnClose);
    collection->show();
    app->oDlg = collection;
    // nEdit set to 1 is what makes the close check refuse while oDlg is set.
    app->nEdit = 1;

    EXPECT_FALSE(app->oWndMain->close());
    EXPECT_TRUE(app->oWndMain->isVisible());
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_EQ(responder.texts()[0],
        u"No puede cambiar de mantenimiento hasta que no cierre las ventanas abiertas "
        "sobre el que está manejando."_s);

    app->nEdit = 0;
    app->oWndMain->move(40, 30);
    app->oWndMain->resize(900, 600);
    // Once nEdit is back to 0 the close goes through and saves the placement.
    EXPECT_TRUE(app->oWndMain->close());
    // oDlg becomes null once the collection widget has been deleted, which happens after the close
    // returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return app->oDlg.isNull(); }));
    // nRight and nBottom hold the window's width and height, not the coordinates of its edges, and
    // the unmaximized window stores Mode 0.
    EXPECT_EQ(iniValue(u"Config"_s, u"nRight"_s), u"900"_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"nBottom"_s), u"600"_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"Mode"_s), u"0"_s);
    EXPECT_EQ(iniValue(u"Config"_s, u"Ribbon"_s), u"1"_s);
}

TEST_F(StartupTest, TheCloseBoxOverADialogIsRefusedWithTheGuardOrClosesTheDialogFirst)
{
    makeAllDataFiles();
    writeIni("[Config]\r\nVersion=7.5\r\n");
    start();
    auto* collection = new QWidget(app->oWndMain->client());
    collection->setAttribute(Qt::WA_DeleteOnClose);
    collection->show();
    app->oDlg = collection;

    // A form over the collection window: the window system's close request
    // (which Qt itself drops while the form blocks the window) is refused
    // with the guard's message, and the form stays.
    app->nEdit = 1;
    bool formStayed = false;
    // driveModal runs the first lambda, which blocks in exec(), and calls the second with the
    // dialog while it is open.
    testsupport::driveModal(
        [&] {
            QDialog form(app->oWndMain);
            form.setModal(true);
            form.exec();
        },
        [&](QDialog* form) {
            // Called directly, as the window system's close request would arrive; processEvents
            // lets the refusal and its box be handled before the check.
            app->oWndMain->closeRequested();
            QCoreApplication::processEvents();
            formStayed = form->isVisible();
            // Rejecting ends the form's exec(), so driveModal can return.
            form->reject();
        });
    EXPECT_TRUE(formStayed);
    EXPECT_TRUE(app->oWndMain->isVisible());
    EXPECT_EQ(responder.texts(),
        QStringList { u"No puede cambiar de mantenimiento hasta que no cierre las ventanas abiertas "
                      "sobre el que está manejando."_s });

    // A dialog that is no form over the window (the tip of the day): it is
    // closed first, then the program.
    app->nEdit = 0;
    responder.clear();
    int result = -1;
    testsupport::driveModal(
        [&] {
            QDialog tip(app->oWndMain);
            tip.setModal(true);
            result = tip.exec();
        },
        [&](QDialog*) { app->oWndMain->closeRequested(); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !app->oWndMain->isVisible(); }));
    EXPECT_TRUE(app->oDlg.isNull());
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(StartupTest, PlacementFarOffScreenIsReset)
{
    makeAllDataFiles();
    // The stored size and position are not used as they stand; Mode=1 still makes the window start
    // minimized.
    writeIni("[Config]\r\nVersion=7.5\r\nnTop=-32000\r\nnLeft=-32000\r\nnRight=160\r\nnBottom=28\r\nMode=1\r\n");
    start();
    // The default size replaces the stored one.
    EXPECT_EQ(app->oWndMain->size(), QSize(1024, 768));
    EXPECT_TRUE(app->oWndMain->windowState() & Qt::WindowMinimized);
}

TEST_F(StartupTest, StoredPlacementIsRestored)
{
    makeAllDataFiles();
    // nLeft and nTop give the position, nRight and nBottom the size, as the close test stores
    // them.
    writeIni("[Config]\r\nVersion=7.5\r\nnTop=50\r\nnLeft=70\r\nnRight=800\r\nnBottom=500\r\nMode=0\r\n");
    start();
    EXPECT_EQ(app->oWndMain->size(), QSize(800, 500));
    EXPECT_EQ(app->oWndMain->pos(), QPoint(70, 50));
}

TEST_F(StartupTest, PlacementOffEveryScreenComesBack)
{
    makeAllDataFiles();
    // A position far beyond the screens is moved back so the window overlaps the primary screen's
    // available area.
    writeIni("[Config]\r\nVersion=7.5\r\nnTop=5000\r\nnLeft=9000\r\nnRight=800\r\nnBottom=500\r\n");
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(QRect(app->oWndMain->pos(), app->oWndMain->size())));
}

TEST_F(StartupTest, ResizeWithoutCollectionWindowChangesNothing)
{
    makeAllDataFiles();
    writeIni("[Config]\r\nVersion=7.5\r\n");
    start();
    const QSize before = app->oWndMain->client()->size();
    // With no collection window open this must neither resize the client area nor create one.
    RESIZEWNDMAIN();
    EXPECT_EQ(app->oWndMain->client()->size(), before);
    EXPECT_TRUE(app->oDlg.isNull());
}

// A settings file that is not wholly text: a copy of it goes aside under a
// dated name (kept byte for byte) and the file keeps the lines that are
// text, so a readable data folder stays the data folder (one NUL byte used
// to send the program to a new, empty data folder). Noise keeps nothing and
// the program starts from its defaults. The first box says which, and names
// the data folder. A hand-edited file with odd lines is read as it always
// was.
TEST_F(StartupTest, SettingsThatAreNotTextAreSetAsideAndSaid)
{
    // One settings file per case, with what the start-up must make of it.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool unreadable;
        QString dataFolder; // empty: the default one
        QString notice; // the first box, after the name of the copy aside
    };
    // The noise is a fixed-seed xorshift sequence, so every run tests the same bytes.
    QByteArray noise(2000, '\0');
    quint32 x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    // The same noise with every NUL replaced, so the file must be judged unreadable on its other
    // bytes.
    QByteArray noNul = noise;
    noNul.replace('\0', '\x7F');
    const QByteArray own = folder.toUtf8() + "propios/";
    // Every odd line a hand edit can leave: a comment, a line with no equals sign, spaces around
    // key and value, tabs and a 0x1A byte, an unclosed section and an empty key; the Dbf key must
    // still be read as the folder "propios/".
    const QByteArray handMade = "; mis ajustes\r\nesto no es una clave\r\n[Config]\r\n  Dbf = " + own
        + "\r\nlinea\tcon\ttabuladores\x1A\r\n[sin cerrar\r\n=sin clave\r\n";
    // These notice pieces begin with the quote that closes the name of the copy aside, so the
    // expected first box is built by joining pieces.
    const QString defaults
        = u"\".\r\nEl programa empieza con la configuración inicial: la carpeta de datos es ahora \""_s;
    const QString lines = u"\", y en el fichero de configuración se han dejado solo las líneas legibles.\r\n"_s;
    const Case cases[] = {
        { "random bytes", noise, true, {}, defaults },
        { "random bytes without NUL", noNul, true, {}, defaults },
        { "a text with one NUL", "[Config]\r\nDbf=" + own + "\r\n" + QByteArray(1, '\0') + "\r\n[Otra]\r\nClave=1\r\n",
            true, folder + u"propios/"_s, lines + u"La carpeta de datos sigue siendo \""_s },
        { "a NUL in the data folder's line",
            "[Config]\r\nDbf=" + own + QByteArray(1, '\0') + "\r\n[Otra]\r\nClave=1\r\n", true, {},
            lines + u"La carpeta de datos no se ha podido leer: es ahora la inicial, \""_s },
        { "hand-made with odd lines", handMade, false, folder + u"propios/"_s, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The app from the previous case is taken down in the destructor's order before its folder
        // is wiped.
        if (app) {
            app->oWndMain->setCloseCheck({});
            setOApp(nullptr);
            app.reset();
        }
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // The profile's kept copy of the previous case's file must not be used for the file
        // written next.
        kit::PrivateProfile::TEST_forgetFiles();
        responder.clear();
        writeIni(c.bytes);
        start();
        const QStringList aside = QDir(folder).entryList({ u"kestrova-ilegible-*.ini"_s }, QDir::Files);
        // An empty data folder in the case means the default folder "datos/" under the program's
        // folder.
        const QString data = c.dataFolder.isEmpty() ? folder + u"datos/"_s : c.dataFolder;
        EXPECT_EQ(app->cDbfPath, data);
        EXPECT_FALSE(QFile::exists(ini + u".tmp~"_s));
        // A readable hand-made file is left where it is: no copy aside, every one of its lines
        // still in the file, and no box names the settings file.
        if (!c.unreadable) {
            EXPECT_TRUE(aside.isEmpty());
            const QByteArray now = testsupport::readFile(ini);
            for (const QByteArray& line : handMade.split('\n'))
                EXPECT_TRUE(now.contains(line)) << line.toStdString();
            EXPECT_FALSE(responder.texts().join(u' ').contains(u"kestrova.ini"_s));
            continue;
        }
        // An unreadable file leaves exactly one copy aside, holding the original bytes, and the
        // settings file is text again with the data folder in use stored as Dbf.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(testsupport::readFile(folder + aside.front()), c.bytes);
        EXPECT_EQ(iniValue(u"Config"_s, u"Dbf"_s), data);
        const QByteArray now = testsupport::readFile(ini);
        EXPECT_TRUE(kit::looksLikeText(ini));
        ASSERT_FALSE(responder.texts().isEmpty());
        // Noise keeps nothing, so the file is a new one starting with the Config section.
        if (c.notice == defaults) {
            EXPECT_TRUE(now.startsWith("[Config]")); // a new file, nothing of the old one
            EXPECT_EQ(responder.texts().front(),
                u"No se ha podido leer el fichero de configuración \""_s + ini + u"\": no contiene texto.\r\n"_s
                    + u"Se ha guardado aparte con el nombre \""_s + folder + aside.front() + defaults + data
                    + u"\"."_s);
            continue;
        }
        // With a NUL line only that line goes; the other sections stay.
        EXPECT_TRUE(now.contains("[Otra]\r\nClave=1\r\n"));
        EXPECT_EQ(responder.texts().front(),
            u"El fichero de configuración \""_s + ini
                + u"\" tiene una línea que no es texto y no se puede leer; se han leído las demás.\r\n"_s
                + u"Se ha guardado una copia del fichero entero con el nombre \""_s + folder + aside.front() + c.notice
                + data + u"\"."_s);
    }
}

// The parent test sets this variable for the child; it is how each of the two tests below knows
// which side it is on.
const char* kEndingFolder = "KESTROVA_ENDING_FOLDER";

// The child: the program over the parent's folder with a table whose close
// fails (the disk refuses its last record), the real boxes, and the end on
// a signal installed; it waits until the parent ends it.
TEST(Ending, ChildWaitsWithATableThatCannotBeClosed)
{
    const QString folder = qEnvironmentVariable(kEndingFolder);
    // Run on its own, without the parent, the child has nothing to do.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ATermWhileTheTablesFailToCloseEndsAndIsToldAtTheNextStart";
    TAGet cache;
    setOAGet(&cache);
    TApplication app(folder);
    setOApp(&app);
    const std::filesystem::path books = std::filesystem::path(folder.toStdString()) / "libros.dbf";
    // One record with text is appended, so closing the table has a record left to write.
    ASSERT_TRUE(dbf::createTable(books, { { "LITITULO", dbf::FieldType::character, 20, 0 } }).ok());
    auto opened = dbf::Table::open(books);
    ASSERT_TRUE(opened.ok());
    std::unique_ptr<dbf::Table> table = std::move(*opened);
    ASSERT_TRUE(table->appendBlank().ok());
    ASSERT_TRUE(table->putText("LITITULO", "Nuevo").ok());
    // From here on the disk refuses writes to the table file, so the close below fails.
    const testsupport::DiskFull full({ books });
    // As the data commands' DBCLOSEALL does.
    defineEntry(u"DBCLOSEALL"_s, [&](const QVariantList&) {
        const dbf::Status s = table->close();
        forgetEngineFailures();
        if (!s.ok())
            reportEngineFailure(u"DBCLOSEALL"_s, s);
        return QVariant();
    });
    // The real boxes are used, so any box shown on the way out would hold the program until
    // answered.
    MessageBoxResponder boxes;
    kit::setResponder(&boxes);
    closeTablesOnTermination();
    // The line is flushed at once because the parent waits for it on the pipe before it sends the
    // signal.
    std::fputs("the program waits\n", stdout);
    std::fflush(stdout);
    testsupport::waitToBeEnded();
    // Reached only if the waiting ends without the program being ended.
    ADD_FAILURE() << "the program was not ended";
}

// A TERM while the tables fail to close: no box holds the program up (it
// stayed alive until someone answered one); the failure is in the error
// log, and the next start tells it, naming the file.
TEST_F(StartupTest, ATermWhileTheTablesFailToCloseEndsAndIsToldAtTheNextStart)
{
    // In the child the variable is set, so this test does not run there.
    if (qEnvironmentVariableIsSet(kEndingFolder))
        GTEST_SKIP();
    QProcess child;
    // A default QProcessEnvironment is empty; the child is given the folder and the offscreen
    // platform, so it needs no display.
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kEndingFolder), folder);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    testsupport::startTestChild(
        child, u"Ending.ChildWaitsWithATableThatCannotBeClosed"_s, env, folder + u"child-tmp"_s);
    QString output;
    // Output is gathered until the child says it waits, or until two minutes pass with nothing new
    // to read.
    while (!output.contains(u"the program waits"_s) && child.waitForReadyRead(120000))
        output += QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_TRUE(output.contains(u"the program waits"_s)) << output.toStdString();
    child.terminate();
    const bool ended = child.waitForFinished(30000);
    // A child still alive after the signal is killed so none is left behind, and the test then
    // fails.
    if (!ended) {
        child.kill();
        child.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "the program stayed alive behind a box";
    // Qt reports an end by signal as CrashExit, so the child did not end by returning normally.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QByteArray log = testsupport::readFile(folder + u"error.log"_s);
    EXPECT_TRUE(log.contains("libros.dbf")) << log.toStdString();
    EXPECT_TRUE(log.contains("Cierre pedido por el sistema")) << log.toStdString();

    // The same folder is started again, and the first box tells of the failed close, naming the
    // table file and the error log.
    start();
    ASSERT_FALSE(responder.texts().isEmpty());
    const QString told = responder.texts().front();
    EXPECT_TRUE(told.startsWith(u"La última vez que el sistema cerró Kestrova"_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(u"\"libros.dbf\""_s)) << told.toStdString();
    EXPECT_TRUE(told.contains(folder + u"error.log"_s)) << told.toStdString();
    EXPECT_FALSE(QFile::exists(folder + u"cierre-fallido.txt"_s));
}

// A settings file that is not wholly text, with each of the calls that
// set it aside failing in turn: the file is either as it was or holds just
// its readable lines, never anything else; it is touched only once its copy
// is whole aside; nothing half-written is left; and why it stayed is said
// in the program's words, never the system's.
TEST(SettingsSetAside, EachFailingCallLeavesTheFileWholeAndSaysWhy)
{
    testsupport::TempDir dir;
    const QString ini = QString::fromStdString((dir / "kestrova.ini").string());
    // The length is given so the bytes from the NUL on are kept in the array.
    const QByteArray damaged("[Config]\r\nDbf=/datos/\r\n\0\x01\r\nZip=/zip/\r\n", 37);
    const QByteArray cleaned("[Config]\r\nDbf=/datos/\r\nZip=/zip/\r\n");
    const QDir folder(QString::fromStdString(dir.str()));
    bool copyFailed = false, cleanFailed = false;
    // Each round fails the failAt-th file call in the folder; the loop ends at the first round in
    // which no call was failed, that is once failAt is past the last call.
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        // Bounds the loop in case every round keeps finding a call to fail.
        ASSERT_LT(failAt, 50);
        // Hidden files are removed too, so nothing a previous round left counts against this one.
        for (const QString& f : folder.entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder.filePath(f));
        ASSERT_TRUE(testsupport::writeFile(ini, damaged));
        testsupport::PowerCut::failOne(dir.path(), failAt);
        const SettingsSetAside got = setAsideUnreadableSettings(ini);
        // Whether a call was failed is read before stop() ends the fault.
        const bool cut = testsupport::PowerCut::cut();
        testsupport::PowerCut::stop();
        // The file's judgement and its counts do not depend on which call failed.
        EXPECT_TRUE(got.unreadable);
        EXPECT_EQ(got.readableSettings, 3);
        EXPECT_EQ(got.unreadableLines, 1);
        QStringList others = folder.entryList(QDir::Files | QDir::Hidden);
        others.removeAll(u"kestrova.ini"_s);
        const QByteArray now = testsupport::readFile(ini);
        // With no copy aside the file is untouched, nothing else is left in the folder, and an
        // error is given.
        if (got.aside.isEmpty()) {
            copyFailed = true;
            EXPECT_EQ(now, damaged);
            EXPECT_EQ(others, QStringList());
            EXPECT_FALSE(got.error.isEmpty());
        } else {
            EXPECT_EQ(others, QStringList { QFileInfo(got.aside).fileName() });
            EXPECT_EQ(testsupport::readFile(got.aside), damaged);
            // With the copy aside the file is either cleaned or unchanged, and an error is given
            // exactly when it was not cleaned.
            EXPECT_EQ(now, got.cleaned ? cleaned : damaged);
            EXPECT_EQ(got.error.isEmpty(), got.cleaned);
            cleanFailed = cleanFailed || !got.cleaned;
        }
        // The error given is in the program's words, not the system's I/O message.
        EXPECT_FALSE(got.error.contains(u"Input/output"_s)) << got.error.toStdString();
        // With no call failed every step must succeed, and the loop ends.
        if (!cut) {
            EXPECT_TRUE(got.cleaned);
            break;
        }
    }
    // Over the rounds, both a failed copy and a failed cleaning must have been met at least once.
    EXPECT_TRUE(copyFailed);
    EXPECT_TRUE(cleanFailed);
}

} // namespace
