// Handing addresses and documents to the desktop's handlers (browser, mail
// program, spreadsheet, help viewer). Everything the program opens goes
// through openUrl, so tests install an opener that records instead of
// starting anything.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace kit {

using UrlOpener = std::function<bool(const QUrl&)>;

// Returns whether the desktop (or the installed opener) took the address.
bool openUrl(const QUrl& url);
// A local file, by its absolute path.
bool openDocument(const QString& path);

// Installs the opener used from now on and returns the previous one; an
// empty opener restores the desktop's.
UrlOpener setUrlOpener(UrlOpener opener);

// Opens the desktop's date and time settings: the first settings program of
// the known desktops found on the PATH. False when none is installed (or it
// could not be started).
bool openDateTimeSettings();

// Starts a program without waiting for it. Tests install a starter that
// records instead; an empty starter restores the real one.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
ProgramStarter setProgramStarter(ProgramStarter starter);

} // namespace kit
