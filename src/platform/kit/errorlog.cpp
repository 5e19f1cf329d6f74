/*
 * Records unexpected errors and keeps the program running after them. reportUnexpected appends a
 * tab-separated entry (time, place, message and optional context text) to the log file when one is
 * set, then shows a stop box through ask. guarded wraps a single command, and Application::notify
 * wraps every event dispatch, so a thrown exception reaches reportUnexpected instead of ending the
 * event loop. The file-level globals hold the log path and the context callback, and gReporting
 * keeps a nested report from opening a second box.
 */
#include "platform/kit/errorlog.h"

#include "platform/kit/responder.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace kit {

namespace {
QString gLogFile;
std::function<QString()> gContext;
bool gReporting = false;
} // namespace

void setErrorLogFile(const QString& path) { gLogFile = path; }
QString errorLogFile() { return gLogFile; }
void setErrorLogContext(std::function<QString()> context) { gContext = std::move(context); }

void reportUnexpected(const QString& where, const QString& what)
{
    if (!gLogFile.isEmpty()) {
        QFile f(gLogFile);
        // When the file cannot be opened, the entry is skipped without notice and the box is still
        // shown.
        if (f.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&f);
            out << QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) << u'\t' << where
                << u'\t' << what;
            // The context callback is called only when one has been set, adding a fourth
            // tab-separated field.
            if (gContext)
                out << u'\t' << gContext();
            out << u'\n';
        }
    }
    // An error raised while the box of an earlier one is up is only logged.
    if (gReporting)
        return;
    // The flag stays set for the whole time ask runs, because ask may process events that report
    // further errors.
    gReporting = true;
    QString text = QStringLiteral("Se ha producido un error inesperado.\r\n\r\n%1\r\n%2").arg(where, what);
    if (!gLogFile.isEmpty())
        text += QStringLiteral("\r\n\r\nEl error se ha anotado en %1").arg(gLogFile);
    ask(MessageKind::Stop, text, QStringLiteral("Error"));
    gReporting = false;
}

bool guarded(const QString& where, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        // The exception text is decoded with the local 8-bit encoding.
        reportUnexpected(where, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnexpected(where, QStringLiteral("excepción desconocida"));
    }
    return false;
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // The receiver's class name stands in for the command name; it is empty when there is no
        // receiver.
        reportUnexpected(receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString(),
            QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnexpected(QString(), QStringLiteral("excepción desconocida"));
    }
    // Reached only after an exception was reported; the event then counts as not handled.
    return false;
}

} // namespace kit
