#include "platform/kit/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace kit {

namespace {
UrlOpener& installed()
{
    static UrlOpener opener;
    return opener;
}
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

bool openDocument(const QString& path) { return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); }

} // namespace kit
