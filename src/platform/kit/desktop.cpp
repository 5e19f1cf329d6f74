/*
 * Opens URLs and documents, and opens the desktop's date-and-time settings, through an opener and
 * a program starter that code may install in place of the defaults. Each setter swaps in the new
 * function and returns the previous one, so a caller can put it back. An empty function falls back
 * to QDesktopServices or a detached QProcess.
 */
#include "platform/kit/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kit {

namespace {
UrlOpener& installed()
{
    // Made on first use and shared by openUrl and setUrlOpener.
    static UrlOpener opener;
    return opener;
}

ProgramStarter& installedStarter()
{
    static ProgramStarter starter;
    return starter;
}

bool startProgram(const QString& program, const QStringList& args)
{
    // An installed starter takes every launch, the settings programs included.
    if (const ProgramStarter& starter = installedStarter())
        return starter(program, args);
    return QProcess::startDetached(program, args);
}

struct SettingsProgram {
    const char* program;
    const char* argument; // the page of the date and time, or nullptr
};

// GNOME, KDE Plasma (5 and 6), Cinnamon, MATE, LXQt and the older
// gnome-system-tools, in that order.
constexpr SettingsProgram kDateTimeSettings[] = {
    { "gnome-control-center", "datetime" },
    { "systemsettings", "kcm_clock" },
    { "systemsettings5", "clock" },
    { "cinnamon-settings", "calendar" },
    { "mate-time-admin", nullptr },
    { "lxqt-admin-time", nullptr },
    { "time-admin", nullptr },
};
} // namespace

UrlOpener setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = std::move(installed());
    installed() = std::move(opener);
    return previous;
}

bool openUrl(const QUrl& url)
{
    if (const UrlOpener& opener = installed())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

ProgramStarter setProgramStarter(ProgramStarter starter)
{
    ProgramStarter previous = std::move(installedStarter());
    installedStarter() = std::move(starter);
    return previous;
}

bool openDateTimeSettings()
{
    // Only the first program found on the PATH is started, and its result is returned; later
    // entries are not tried even when that start fails.
    for (const SettingsProgram& s : kDateTimeSettings) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(s.program));
        if (path.isEmpty())
            continue;
        const QStringList args = s.argument ? QStringList { QString::fromLatin1(s.argument) } : QStringList {};
        return startProgram(path, args);
    }
    return false;
}

// A relative path is made absolute against the current directory before it becomes a file URL.
bool openDocument(const QString& path) { return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); }

} // namespace kit
