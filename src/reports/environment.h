// The report modules' one window onto the rest of the program: the language
// of the dialog templates, the PDF folder, the product name and version, the
// main window and program font, the message boxes and the desktop's "open".
//
// Everything the engine, the preview and the PDF output need of the
// application object (`oApp`) goes through here, so the coupling sits in one
// place. While there is no application object (tests, tools) the values come
// from a small settings record instead.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace reports {

// Used while no application object exists.
struct Environment {
    QString cLanguage = QStringLiteral("ES"); // language code of the dialog templates
    QString cPdfPath; // the PDF folder
    QString cIniFile; // the settings file of the report dialog
};

Environment& environment();

QString language(); // oApp:cLanguage
// The settings file: the program's own ("" for GETINI and its kin), or,
// while there is no application object, cIniFile.
QString settingsFile();
// Keeps the printer the user picks, when the system has no default printer,
// in the settings file (section Config, key Printer), so it is asked once.
void rememberPrinterChoice();
QString pdfFolder(); // oApp:cPdfPath
QString productTitle(); // oApp:cAppName + oApp:cVersion
QWidget* mainWindow(); // oApp:oWndMain
QFont programFont(); // oApp:oFont

// The program's message boxes (MSGSTOP, MSGALERT, MSGYESNO), titled with the
// product name and version unless a title is given. msgYesNo returns true
// for yes.
void msgStop(const QString& text, const QString& title = {});
bool msgYesNo(const QString& text, const QString& title = {});

// Opens a file with the desktop's handler (kit::openDocument).
void openDocument(const QString& path);

// The system beep that refuses a step; counted so tests can see it.
void beep();
int TEST_beepCount();

} // namespace reports
