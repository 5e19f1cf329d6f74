#include "platform/kit/bitmaps.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QPixmapCache>

namespace kit {

namespace {

QHash<QString, QString> indexFolder(const QString& folder)
{
    QHash<QString, QString> h;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        h.insert(QFileInfo(path).completeBaseName().toLower(), path);
    }
    return h;
}

const QHash<QString, QString>& bitmapIndex()
{
    static const QHash<QString, QString> index = indexFolder(QStringLiteral(":/bitmaps"));
    return index;
}

const QHash<QString, QString>& iconIndex()
{
    static const QHash<QString, QString> index = indexFolder(QStringLiteral(":/icons"));
    return index;
}

} // namespace

QPixmap bitmap(const QString& name)
{
    const QString path = bitmapIndex().value(name.toLower());
    if (path.isEmpty())
        return {};
    QPixmap pm;
    if (!QPixmapCache::find(path, &pm)) {
        pm.load(path);
        QPixmapCache::insert(path, pm);
    }
    return pm;
}

bool hasBitmap(const QString& name) { return bitmapIndex().contains(name.toLower()); }

QIcon icon(const QString& name)
{
    const QString path = iconIndex().value(name.toLower());
    if (path.isEmpty()) {
        const QPixmap pm = bitmap(name);
        return pm.isNull() ? QIcon() : QIcon(pm);
    }
    return QIcon(path);
}

} // namespace kit
