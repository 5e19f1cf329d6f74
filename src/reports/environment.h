// The report modules' one window onto the rest of the program: the language
// of the dialog templates, the PDF folder, the product name and version, the
// main window and program font, the message boxes and the desktop's "open".
//
// Everything the engine, the preview and the PDF output need of the
// application object goes through here, so the coupling sits in one place.
// Until the application object exists the values live in a small settings
// record that the start-up (and the tests) fill in.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace reports {

struct Environment {
    QString cLanguage = QStringLiteral("ES"); // language code of the dialog templates
    QString cPdfPath;                         // the PDF folder
    QString cAppName = QStringLiteral("Kestrova");
    QString cVersion;
    // Opens a finished file with the desktop's handler; tests replace it.
    std::function<void(const QString& path)> openFile;
};

// The settings record the report modules read (one for the program).
Environment& environment();

QString language();
QString pdfFolder();
QWidget* mainWindow();
QFont programFont();

// The program's message boxes, titled with the product name and version
// unless a title is given. msgYesNo returns true for yes.
void msgStop(const QString& text, const QString& title = {});
void msgAlert(const QString& text, const QString& title = {});
bool msgYesNo(const QString& text, const QString& title = {});

// Opens a file with the desktop's handler (environment().openFile when set).
void openDocument(const QString& path);

// The system beep that refuses a step; counted so tests can see it.
void beep();
int beepCount();

} // namespace reports
