#include "shell/app.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/ini.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"
#include "platform/kit/spanish.h"
#include "platform/kit/termination.h"
#include "shell/aget.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/importversion.h"
#include "shell/msgbar.h"
#include "shell/msgbox.h"
#include "shell/paths.h"
#include "shell/ribbon.h"
#include "shell/settings.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTextStream>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

TApplication* gApp = nullptr;
TAGet* gAGet = nullptr;

// The product site, a setting of its own (read without write-back).
const QString kDefaultWeb = QStringLiteral("https://www.kestrova.es");

// The files the start-up expects in the data folder, in the order it checks them.
const char16_t* const kRequiredFiles[] = {
    u"agenda.dbf",
    u"agenda.cdx",
    u"agenda.fpt",
    u"autores.dbf",
    u"autores.cdx",
    u"cancion.dbf",
    u"cancion.cdx",
    u"candisc.dbf",
    u"candisc.cdx",
    u"categori.dbf",
    u"categori.cdx",
    u"colibros.dbf",
    u"colibros.cdx",
    u"editores.dbf",
    u"editores.cdx",
    u"idiomas.dbf",
    u"idiomas.cdx",
    u"intermed.dbf",
    u"internet.dbf",
    u"internet.cdx",
    u"internet.fpt",
    u"libros.dbf",
    u"libros.cdx",
    u"libros.fpt",
    u"materias.dbf",
    u"materias.cdx",
    u"musica.dbf",
    u"musica.cdx",
    u"musica.fpt",
    u"notas.dbf",
    u"notas.cdx",
    u"soporte.dbf",
    u"soporte.cdx",
    u"software.dbf",
    u"software.cdx",
    u"software.fpt",
    u"videos.dbf",
    u"videos.cdx",
    u"videos.fpt",
    u"ubicaci.dbf",
    u"ubicaci.cdx",
};

QFont systemGuiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

// The system 3-D face colour with each channel lowered by 30, stopping at 0.
QColor mainBackground()
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    return QColor(std::max(0, face.red() - 30), std::max(0, face.green() - 30), std::max(0, face.blue() - 30));
}

int windowMode(const QWidget* w)
{
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}

} // namespace

TApplication* OAPP() { return gApp; }
TAGet* OAGET() { return gAGet; }
void setOApp(TApplication* app) { gApp = app; }
void setOAGet(TAGet* cache) { gAGet = cache; }

// ---------------------------------------------------------------------------
// Default GUI font queries.

QString GETDEFAULTFONTNAME() { return systemGuiFont().family(); }

int GETDEFAULTFONTHEIGHT()
{
    // As a font description stores it: the character height in pixels, negative.
    const QFont f = systemGuiFont();
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return -qRound(f.pointSizeF() * dpi / 72.0);
}

// ---------------------------------------------------------------------------

namespace {

// The first box after a settings file that was not wholly text: what could
// not be read, where the copy of the whole file is, and which data folder
// the program now uses.
QString unreadableSettingsNotice(
    const QString& ini, const SettingsSetAside& found, bool dataFolderRead, const QString& dataFolder)
{
    const QString named = QStringLiteral("\"") + ini + u'"';
    if (found.readableSettings == 0) {
        return QStringLiteral("No se ha podido leer el fichero de configuración ") + named
            + QStringLiteral(": no contiene texto.\r\n")
            + (found.aside.isEmpty()
                    ? QStringLiteral("Tampoco se ha podido guardar aparte (") + found.error + QStringLiteral(").")
                    : QStringLiteral("Se ha guardado aparte con el nombre \"") + found.aside + u'"' + u'.')
            + QStringLiteral("\r\nEl programa empieza con la configuración inicial: la carpeta de datos es ahora \"")
            + dataFolder + QStringLiteral("\".");
    }
    QString text = QStringLiteral("El fichero de configuración ") + named
        + (found.unreadableLines == 1
                ? QStringLiteral(" tiene una línea que no es texto y no se puede leer")
                : QStringLiteral(" tiene %1 líneas que no son texto y no se pueden leer").arg(found.unreadableLines))
        + QStringLiteral("; se han leído las demás.\r\n");
    if (found.aside.isEmpty())
        text += QStringLiteral("No se ha podido guardar aparte una copia del fichero (") + found.error
            + QStringLiteral("), así que se ha dejado como estaba.");
    else if (!found.cleaned)
        text += QStringLiteral("Se ha guardado una copia del fichero entero con el nombre \"") + found.aside
            + QStringLiteral("\", pero no se han podido quitar de él las líneas ilegibles (") + found.error
            + QStringLiteral(").");
    else
        text += QStringLiteral("Se ha guardado una copia del fichero entero con el nombre \"") + found.aside
            + QStringLiteral("\", y en el fichero de configuración se han dejado solo las líneas legibles.");
    text += dataFolderRead
        ? QStringLiteral("\r\nLa carpeta de datos sigue siendo \"") + dataFolder + QStringLiteral("\".")
        : QStringLiteral("\r\nLa carpeta de datos no se ha podido leer: es ahora la inicial, \"") + dataFolder
            + QStringLiteral("\".");
    return text;
}

} // namespace

TApplication::TApplication(const QString& folder)
{
    // Folders and files.
    cExePath = folder.isEmpty() ? programFolder() : joinPath(folder, QString());
    if (!cExePath.endsWith(u'/'))
        cExePath += u'/';
    cIniFile = cExePath + QStringLiteral("kestrova.ini");
    cTipFile = cExePath + QStringLiteral("tips.ini");
    // A settings file that is not wholly text would have its unreadable
    // lines kept and the program's keys added to them: a copy goes aside,
    // the file keeps what can be read, and the user is told once the window
    // is up.
    const SettingsSetAside unreadable = setAsideUnreadableSettings(cIniFile);
    const bool dataFolderRead = unreadable.unreadable
        && kit::PrivateProfile(cIniFile).read(QStringLiteral("Config"), QStringLiteral("Dbf")).has_value();
    cDbfPath = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("Dbf"), cExePath + QStringLiteral("datos/"));
    cZipPath = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("Zip"), cExePath + QStringLiteral("zip/"));
    cKvrPath = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("Kvr"), cExePath + QStringLiteral("kvr/"));
    cXMLPath = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("Xml"), cExePath + QStringLiteral("xml/"));
    cPdfPath = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("Pdf"), cExePath + QStringLiteral("pdf/"));
    if (unreadable.unreadable)
        startNotice_ = unreadableSettingsNotice(cIniFile, unreadable, dataFolderRead, cDbfPath);

    // Code options.
    lCodAut = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("CodAut"), true);
    lCodOblig = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("CodOblig"), false);
    lCodZero = GETINI(cIniFile, QStringLiteral("Config"), QStringLiteral("CodZero"), false);

    cLanguage = QStringLiteral("ES");
    nEdit = 0;
    lRibbon = true;

    cAppName = QStringLiteral("Kestrova ");
    cVersion = QStringLiteral("7.5");
    cMsgBar = QStringLiteral("Kestrova, catálogo de colecciones privadas");
    // The help is a set of web pages installed beside the program, opened in
    // the desktop's browser (a compiled help file has no viewer here).
    cHelpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda/index.html");

    oFont = QFont(GETDEFAULTFONTNAME());
    oFont.setPixelSize(std::abs(GETDEFAULTFONTHEIGHT()));
    kit::TDialog::setProgramFont(oFont);
    oIcon = kit::icon(QStringLiteral("APP"));
    kit::setErrorLogFile(cExePath + QStringLiteral("error.log"));
    // The last end the system asked for, when it could not write everything.
    if (const QString ending = lastEndingNotice(); !ending.isEmpty())
        startNotice_ = startNotice_.isEmpty() ? ending : startNotice_ + QStringLiteral("\r\n\r\n") + ending;

    oWndMain = new kit::TWindow;
    oWndMain->setWindowTitle(cAppName + cVersion);
    oWndMain->setWindowIcon(oIcon);
    oWndMain->setFont(oFont);
    oWndMain->setBackground(mainBackground());
    oWndMain->resize(1024, 768);
    kit::setMainWindow(oWndMain);

    msgBar_ = new TMsgBar(oWndMain, cMsgBar, true, false, false, false, Qt::black, {}, {}, false);
    msgBar_->setFont(oFont);
    msgBar_->Default();
    oWndMain->setBottomBar(msgBar_);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QString web = webAddress();
    // The item shows the address without its scheme, which fits its 152 pixels.
    QString shown = web;
    shown.remove(QRegularExpression(QStringLiteral("^[a-z]+://"), QRegularExpression::CaseInsensitiveOption));
    oMsgItem3 = new TMsgItem(
        msgBar_, shown, 152, oFont, QColor(3, 95, 156), face, true,
        [web](int, int) { callEntry(QStringLiteral("GOWEB"), { web }); }, QStringLiteral("MSG_TARNEL"),
        QStringLiteral("MSG_TARNEL"), QStringLiteral("visitar la web de tarnel"));
    msgBar_->DateOn();

    BuildRibbon();
}

TApplication::~TApplication()
{
    if (gApp == this)
        gApp = nullptr;
    delete oWndMain;
}

QString TApplication::webAddress() const
{
    return readIniString(cIniFile, QStringLiteral("Config"), QStringLiteral("Web"), kDefaultWeb);
}

void TApplication::BuildRibbon()
{
    // Sets oRebar and nBarHeight too.
    ::BuildRibbon(*this);
}

void TApplication::Show()
{
    GETWINCOORS(oWndMain, cIniFile);
    oWndMain->setOnFirstDisplay([this] {
        if (!startNotice_.isEmpty())
            MSGALERT(std::exchange(startNotice_, QString()));
        CheckDirs();
        if (exiting_)
            return;
        CheckFiles();
        if (exiting_)
            return;
        callEntry(QStringLiteral("TIPOFDAY"), { cTipFile, true });
    });
    oWndMain->setOnResize([] { RESIZEWNDMAIN(); });
    oWndMain->setCloseCheck([this] { return ExitFromX(); });
    oWndMain->show();
}

void TApplication::Activate()
{
    Show();
    QApplication::exec();
    // After the loop: release the ribbon and the program font.
    if (lRibbon && oRebar) {
        oWndMain->setTopBar(nullptr);
        delete oRebar.data();
    }
    oFont = QFont();
}

TApplication& TApplication::CheckDirs()
{
    for (const QString* path : { &cDbfPath, &cZipPath, &cKvrPath, &cXMLPath, &cPdfPath }) {
        const QString native = nativePath(*path);
        if (!QFileInfo(native).isDir())
            QDir().mkdir(native); // one level: a missing parent makes it fail quietly
    }
    if (!QFileInfo(nativePath(cDbfPath)).isDir()) {
        MSGALERT(QStringLiteral("No se han podido encontrar los ficheros de la aplicación en la ruta indicada en "
                                "la configuración del programa\r\nPor favor, indique la ubicación correcta en la "
                                "casilla 'DATOS'"));
        // The settings dialog in forced mode; cancelling it ends the program.
        callEntry(QStringLiteral("UTCONFIGAPP"), { true });
        // Nothing further can work without a data folder.
        if (!exiting_ && !QFileInfo(nativePath(cDbfPath)).isDir())
            exiting_ = true;
    }
    return *this;
}

TApplication* TApplication::CheckFiles()
{
    const QString stored = readIniString(cIniFile, QStringLiteral("Config"), QStringLiteral("Version"), QString());

    auto fileMissing = [this] {
        for (const char16_t* file : kRequiredFiles)
            if (!fileExistsNoCase(nativePath(cDbfPath), QString::fromUtf16(file)))
                return true;
        return false;
    };
    // An import a crash cut short while it replaced the files: the present
    // files go back before anything reads the tables.
    switch (settleInterruptedImport(cDbfPath)) {
    case InterruptedImport::None:
        break;
    case InterruptedImport::Restored:
        MSGINFO(QStringLiteral("Kestrova se detuvo la última vez mientras importaba los datos de una versión "
                               "antigua. La importación no se completó: se han vuelto a poner los datos que había "
                               "antes de ella."));
        break;
    case InterruptedImport::NotRestored:
        MSGALERT(QStringLiteral("Kestrova se detuvo la última vez mientras importaba los datos de una versión "
                                "antigua, y no se han podido volver a poner todos los datos que había antes de ella. "
                                "Siguen en la carpeta \".anteriores\" de la carpeta de datos; se intentará de nuevo "
                                "al iniciar el programa."));
        break;
    }
    // A restore whose rebuild and re-index never ran (the program was ended
    // first) is finished before anything reads the restored tables.
    callEntry(QStringLiteral("ZIPRESTOREPENDIENTE"));
    const bool missing = fileMissing();

    // Indexes a crash left being changed are refused by the engine: they are
    // made again before anything reads the tables, with a reference change
    // the crash cut short finished before the usages are recounted, and the
    // user is told once what was mended.
    if (!missing)
        callEntry(QStringLiteral("UT_REPARARINICIO"));

    // A rename or delete of a reference entry that a crash cut short is
    // finished first, on the tables as they stand: the upgrade and the
    // re-index below drop deleted records (renumbering the rest) and the
    // re-index's integrity pass adds back the old names that items still
    // cite. With a file missing nothing can be opened yet; the change is
    // then finished after the rebuild, below.
    if (!missing && callEntry(QStringLiteral("REFPENDIENTE"), {}, false).toBool()
        && callEntry(QStringLiteral("DB_OPENALL"), {}, false).toBool()) {
        callEntry(QStringLiteral("REFCASCADAS"));
        callEntry(QStringLiteral("DBCLOSEALL"));
    }

    if (missing) {
        // The re-index finishes a change the crash cut short: it is told as
        // the repair above tells it.
        const QString change = callEntry(QStringLiteral("REFPENDIENTE"), {}, false).toBool()
            ? callEntry(QStringLiteral("REFPENDIENTETEXTO"), {}, QString()).toString()
            : QString();
        const bool rebuilt = callEntry(QStringLiteral("UT_ACTUALIZAR"), {}, true).toBool();
        callEntry(QStringLiteral("UT_INDEXAR"), { false });
        if (!change.isEmpty() && !callEntry(QStringLiteral("REFPENDIENTE"), {}, false).toBool())
            MSGINFO(startRepairMessage({ change }));
        // The user declined a rebuild that would have lost data (a memo file
        // was only moved, say), or it failed and said why: the tables stay
        // as they are, unopened, and the next start checks again.
        if (!rebuilt && fileMissing())
            return nullptr;
    }

    // A stored 7.50 or 7.5.1 is still this version; an empty one never is.
    if (stored.isEmpty() || !stored.startsWith(cVersion)) {
        MSGALERT(QStringLiteral("Se ha detectado un cambio de versión.\r\nA continuación se actualizarán los "
                                "ficheros de la aplicación."));
        deleteIniSection(cIniFile, QStringLiteral("Browse"));
        deleteIniSection(cIniFile, QStringLiteral("Report"));
        callEntry(QStringLiteral("UT_ACTUALIZAR"));
        callEntry(QStringLiteral("UT_INDEXAR"), { true });
    }

    // With no data layer there is nothing to open, which is no failure.
    if (!callEntry(QStringLiteral("DB_OPENALL"), {}, true).toBool())
        return nullptr;
    // Any change still pending is finished before anything reads the tables.
    callEntry(QStringLiteral("REFCASCADAS"));
    callEntry(QStringLiteral("NOREPARAR")); // a return cut short between its two writes
    // The completion lists are read when a form first offers them, so the
    // window does not wait for them.
    if (gAGet)
        gAGet->LoadOnDemand();
    callEntry(QStringLiteral("DBCLOSEALL"));
    writeIniString(cIniFile, QStringLiteral("Config"), QStringLiteral("Version"), cVersion.trimmed());
    return this;
}

bool TApplication::ExitFromX()
{
    if (exiting_)
        return true;
    if (MODALSOBREFSDI())
        return false;
    SETWINCOORS(oWndMain, cIniFile);
    exiting_ = true;
    return true;
}

void TApplication::ExitFromSource()
{
    exiting_ = true;
    oWndMain->setCloseCheck([this] {
        SETWINCOORS(oWndMain, cIniFile);
        return true;
    });
    oWndMain->close();
}

void TApplication::ExitFromBtn()
{
    if (MODALSOBREFSDI())
        return;
    if (!MSGYESNO(QStringLiteral("¿ Desea finalizar el programa ?")))
        return;
    const int tab = oRebar ? oRebar->property("selectedTab").toInt() : 1;
    writeIniString(cIniFile, QStringLiteral("Config"), QStringLiteral("Ribbon"), QString::number(tab));
    oWndMain->close();
}

void TApplication::End()
{
    if (oDlg && nEdit > 0)
        return;
    if (MSGYESNO(QStringLiteral("¿Desea finalizar el programa?"))) {
        if (oDlg) {
            oDlg->close();
            QApplication::processEvents();
        }
        SETWINCOORS(oWndMain, cIniFile);
        exiting_ = true;
        oWndMain->close();
    }
}

// ---------------------------------------------------------------------------

void RESIZEWNDMAIN()
{
    TApplication* app = OAPP();
    if (!app || !app->oDlg || !app->oWndMain)
        return;
    QWidget* client = app->oWndMain->client();
    const int width = client->width();
    const int height = client->height();
    app->oDlg->setGeometry(0, 0, width, height);
    if (app->oSplit)
        app->oSplit->resize(app->oSplit->width(), height);
    if (app->oGrid) {
        app->oGrid->resize(width - app->oGrid->x(), height - 26);
        // The tabs end where the grid ends, so those that do not fit scroll
        // under their arrows instead of running off the window.
        if (QWidget* tabs = app->oTab)
            tabs->setGeometry(tabs->x(), height - 26, std::max(1, width - tabs->x()), tabs->height());
    }
    if (app->msgBar())
        app->msgBar()->update();
}

void GETWINCOORS(QWidget* window, const QString& iniFile)
{
    kit::TIni ini(iniFile);
    const QString section = QStringLiteral("config");
    int top = ini.Get(section, QStringLiteral("nTop"), 0);
    int left = ini.Get(section, QStringLiteral("nLeft"), 0);
    int width = ini.Get(section, QStringLiteral("nRight"), 1024);
    int height = ini.Get(section, QStringLiteral("nBottom"), 768);
    const int mode = ini.Get(section, QStringLiteral("Mode"), windowMode(window));

    if (top < -10 || left < -10) {
        top = 1;
        left = 1;
        width = 1024;
        height = 768;
    }
    if (width < 100 || height < 100) {
        width = 1024;
        height = 768;
    }

    if (top == 0 && left == 0) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r = window->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            window->move(r.topLeft());
        }
    } else {
        QRect wanted(left, top, width, height);
        // A placement off every screen (a screen since removed) comes back
        // onto the nearest one.
        bool visible = false;
        QScreen* nearest = QGuiApplication::primaryScreen();
        int best = INT_MAX;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->availableGeometry();
            if (g.intersects(wanted))
                visible = true;
            const QPoint d = g.center() - wanted.center();
            if (d.manhattanLength() < best) {
                best = d.manhattanLength();
                nearest = s;
            }
        }
        if (!visible && nearest) {
            const QRect g = nearest->availableGeometry();
            wanted.setSize(wanted.size().boundedTo(g.size()));
            wanted.moveLeft(std::clamp(wanted.left(), g.left(), g.right() - wanted.width() + 1));
            wanted.moveTop(std::clamp(wanted.top(), g.top(), g.bottom() - wanted.height() + 1));
        }
        window->move(wanted.topLeft());
        window->resize(wanted.size());
    }

    if (mode == 1)
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
    else if (mode == 2)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    QApplication::processEvents();
}

bool SETWINCOORS(QWidget* window, const QString& iniFile)
{
    kit::TIni ini(iniFile);
    const QString section = QStringLiteral("Config");
    // A maximised window keeps the placement it comes back to.
    const QRect g = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    const QPoint pos = window->isMaximized() || window->isMinimized() ? g.topLeft() : window->pos();
    ini.Set(section, QStringLiteral("nTop"), pos.y());
    ini.Set(section, QStringLiteral("nLeft"), pos.x());
    ini.Set(section, QStringLiteral("nRight"), g.width());
    ini.Set(section, QStringLiteral("nBottom"), g.height());
    ini.Set(section, QStringLiteral("Mode"), windowMode(window));
    if (TApplication* app = OAPP(); app && app->lRibbon) {
        const int tab = app->oRebar ? app->oRebar->property("selectedTab").toInt() : 1;
        ini.Set(section, QStringLiteral("Ribbon"), tab > 0 ? tab : 1);
    }
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// While the program ends at the system's request nobody is there to answer
// a box, and a box would keep the program alive until someone did: what it
// would say is kept instead (the engine's failures are in the error log
// already), for the next start to tell.
class EndingResponder : public kit::Responder {
public:
    bool answer(const kit::MessageRequest& request) override
    {
        texts.append(request.text);
        // The one-button boxes have no other answer; a question is a no.
        return request.kind != kit::MessageKind::YesNo && request.kind != kit::MessageKind::YesNoBig;
    }
    QStringList texts;
};

// What the ending could not do, kept beside the error log for the next start.
void keepEndingFailures(const QStringList& texts)
{
    const QString note = endingNoteFile();
    if (note.isEmpty())
        return;
    QSaveFile file(note);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(texts.join(QStringLiteral("\r\n\r\n")).toUtf8());
    // The error log holds the same texts: the note only repeats them at the next start.
    (void)file.commit();
}

// One line in the error log: the program ended on `signal` with these boxes
// unshown (the engine's own failures are logged before them).
void logEnding(int signal, const QStringList& texts)
{
    QFile log(kit::errorLogFile());
    if (kit::errorLogFile().isEmpty() || !log.open(QIODevice::Append | QIODevice::Text))
        return;
    QString joined = texts.join(QStringLiteral(" / "));
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    QTextStream(&log) << QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"))
                      << QStringLiteral("\tCierre pedido por el sistema (señal %1)\t").arg(signal) << joined << u'\n';
}

} // namespace

QString endingNoteFile()
{
    const QString log = kit::errorLogFile();
    return log.isEmpty() ? QString() : QFileInfo(log).absolutePath() + QStringLiteral("/cierre-fallido.txt");
}

QString lastEndingNotice()
{
    const QString note = endingNoteFile();
    QFile file(note);
    if (note.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString texts = QString::fromUtf8(file.readAll());
    file.close();
    file.remove();
    return QStringLiteral("La última vez que el sistema cerró Kestrova (al cerrar la sesión, al apagar el equipo...) "
                          "no se pudo guardar todo lo que había en los ficheros de datos:\r\n\r\n")
        + texts + QStringLiteral("\r\n\r\nLo ocurrido consta en el registro de errores \"")
        + QDir::toNativeSeparators(kit::errorLogFile()) + QStringLiteral("\".");
}

void closeTablesOnTermination()
{
    kit::onTermination([](int signal) {
        // What can be written is written; what fails is logged, kept for the
        // next start, and the program ends all the same.
        EndingResponder quiet;
        kit::Responder* shown = kit::setResponder(&quiet);
        callEntry(QStringLiteral("DBCLOSEALL"));
        // The main window is never closed on this way out: its session ends
        // here, once the tables are closed, as its closing would end it.
        if (hasEntry(QStringLiteral("FINSESION")))
            callEntry(QStringLiteral("FINSESION"));
        kit::setResponder(shown);
        if (!quiet.texts.isEmpty()) {
            logEnding(signal, quiet.texts);
            keepEndingFailures(quiet.texts);
        }
        kit::endAsSignalled(signal);
    });
}

int MAIN(int argc, char** argv)
{
    INITTIME();
    kit::setErrorLogContext([] { return QStringLiteral("Running time: ") + TIMEFROMSTART(); });
    kit::useSpanishSystemDates();
    kit::Application qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    // Qt's own buttons and dialogs in Spanish.
    kit::installSpanishTexts(qapp);
    reportUndefinedEntries();

    MessageBoxResponder boxes;
    kit::setResponder(&boxes);
    closeTablesOnTermination();

    // The table engine's defaults: tables, dates and deleted records.
    callEntry(QStringLiteral("DB_SETUP"));

    TAGet cache;
    setOAGet(&cache);
    int code = 0;
    {
        TApplication app;
        setOApp(&app);
        app.Activate();
        setOApp(nullptr);
    }
    setOAGet(nullptr);
    kit::setResponder(nullptr);
    return code;
}
