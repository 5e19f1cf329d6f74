// Handing addresses and documents to the desktop's handlers (browser, mail
// program, spreadsheet, help viewer). Everything the program opens goes
// through openUrl, so tests install an opener that records instead of
// starting anything.
#pragma once

#include <QString>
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

} // namespace kit
