// The report modules' link to the application: settings, windows, boxes.
#include "reports/environment.h"

#include "platform/kit/dialog.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/responder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace reports {

namespace {

int gBeeps = 0;

QString boxTitle(const QString& title)
{
    if (!title.isEmpty())
        return title;
    const Environment& e = environment();
    return e.cVersion.isEmpty() ? e.cAppName : e.cAppName + u' ' + e.cVersion;
}

} // namespace

Environment& environment()
{
    static Environment env;
    return env;
}

QString language() { return environment().cLanguage.isEmpty() ? QStringLiteral("ES") : environment().cLanguage; }
QString pdfFolder() { return environment().cPdfPath; }
QWidget* mainWindow() { return kit::mainWindow(); }
QFont programFont() { return kit::TDialog::programFont(); }

void msgStop(const QString& text, const QString& title) { kit::ask(kit::MessageKind::Stop, text, boxTitle(title)); }
void msgAlert(const QString& text, const QString& title) { kit::ask(kit::MessageKind::Alert, text, boxTitle(title)); }
bool msgYesNo(const QString& text, const QString& title) { return kit::ask(kit::MessageKind::YesNo, text, boxTitle(title)); }

void openDocument(const QString& path)
{
    if (const auto& open = environment().openFile) {
        open(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void beep()
{
    ++gBeeps;
    QApplication::beep();
}

int beepCount() { return gBeeps; }

} // namespace reports
