// Unexpected errors: an exception that escapes a command is written to the
// error log beside the settings file and shown in the error dialog, and the
// program carries on with its event loop.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace kit {

// Where the log is appended ("error.log" in the program folder). Until it is
// set the error is only shown.
void setErrorLogFile(const QString& path);
QString errorLogFile();

// Extra text for the log entry, such as the running time.
void setErrorLogContext(std::function<QString()> context);

// Logs and shows one unexpected error. `where` names the command or event.
void reportUnexpected(const QString& where, const QString& what);

// Runs `command`; an exception it throws is reported and swallowed. Returns
// false when it threw.
bool guarded(const QString& where, const std::function<void()>& command);

// The program's application object on the GUI kit: an exception thrown from
// any event handler reaches reportUnexpected instead of ending the program.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kit
