// The report modules' link to the application: settings, windows, boxes.
#include "reports/environment.h"

#include "platform/kit/desktop.h"
#include "platform/kit/dialog.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/printerchoice.h"
#include "shell/app.h"
#include "shell/msgbox.h"
#include "shell/settings.h"

#include <QApplication>
#include <QUrl>

namespace reports {

namespace {
// Beeps since start, read only by TEST_beepCount.
int gBeeps = 0;
} // namespace

Environment& environment()
{
    static Environment env;
    return env;
}

QString language()
{
    // The application object's language wins; an empty code from either source reads as "ES".
    const QString code = OAPP() ? OAPP()->cLanguage : environment().cLanguage;
    return code.isEmpty() ? QStringLiteral("ES") : code;
}

QString settingsFile() { return OAPP() ? QString() : environment().cIniFile; }

void rememberPrinterChoice()
{
    static const QString section = QStringLiteral("Config");
    static const QString key = QStringLiteral("Printer");
    // The reader and writer call settingsFile() each time they run, so they use whichever settings
    // file is current then, not the one current when they were registered.
    kit::setPrinterMemory({ [] { return readIniString(settingsFile(), section, key, QString()); },
        [](const QString& name) { writeIniString(settingsFile(), section, key, name); } });
}

QString pdfFolder() { return OAPP() ? OAPP()->cPdfPath : environment().cPdfPath; }

// Without an application object the title comes from TApplication::productTitle().
QString productTitle() { return OAPP() ? OAPP()->cAppName + OAPP()->cVersion : TApplication::productTitle(); }

QWidget* mainWindow()
{
    // The application's main window when it has one, else the window kit::mainWindow() gives.
    if (TApplication* app = OAPP(); app && app->oWndMain)
        return app->oWndMain;
    return kit::mainWindow();
}

QFont programFont() { return OAPP() ? OAPP()->oFont : kit::TDialog::programFont(); }

void msgStop(const QString& text, const QString& title) { MSGSTOP(text, title); }
bool msgYesNo(const QString& text, const QString& title) { return MSGYESNO(text, title); }

void openDocument(const QString& path) { kit::openDocument(path); }

void beep()
{
    // Counted before the sound so a test sees every call.
    ++gBeeps;
    QApplication::beep();
}

int TEST_beepCount() { return gBeeps; }

} // namespace reports
