#include "shell/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

QString nativePath(const QString& stored)
{
    QString p = stored;
    p.replace(u'\\', u'/');
    return p;
}

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    QString f = folder;
    while (f.endsWith(u'/') || f.endsWith(u'\\'))
        f.chop(1);
    QString n = name;
    while (n.startsWith(u'/') || n.startsWith(u'\\'))
        n.remove(0, 1);
    return f + u'/' + n;
}

QString programFolder() { return programFolder(QCoreApplication::applicationDirPath()); }

QString programFolder(const QString& exeDir)
{
    // A kestrova.ini beside the executable makes a portable copy that keeps
    // everything with it. Otherwise the user's data folder: never the
    // executable's folder by accident, so removing a build never removes a
    // collection.
    if (!exeDir.isEmpty() && QFileInfo::exists(joinPath(exeDir, QStringLiteral("kestrova.ini"))))
        return exeDir + u'/';
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = joinPath(data, QStringLiteral("kestrova"));
    QDir().mkpath(dir);
    return dir + u'/';
}

namespace {

QString& shippedOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString shippedFolder()
{
    return shippedOverride().isEmpty() ? QCoreApplication::applicationDirPath() : shippedOverride();
}

void setShippedFolder(const QString& folder) { shippedOverride() = folder; }

QString seedShippedFile(const QString& path) { return seedShippedFile(path, shippedFolder()); }

QString seedShippedFile(const QString& path, const QString& exeDir)
{
    const QString target = nativePath(path);
    if (target.isEmpty() || QFileInfo::exists(target))
        return target;
    if (exeDir.isEmpty())
        return target;
    const QString shipped = joinPath(exeDir, QFileInfo(target).fileName());
    if (QFileInfo(shipped).absoluteFilePath() != QFileInfo(target).absoluteFilePath() && QFileInfo::exists(shipped))
        QFile::copy(shipped, target);
    return target;
}

QString findFileNoCase(const QString& folder, const QString& name)
{
    const QString exact = joinPath(nativePath(folder), name);
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(nativePath(folder));
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return exact;
}

bool fileExistsNoCase(const QString& folder, const QString& name)
{
    return QFileInfo::exists(findFileNoCase(folder, name));
}

QString TAKEOFFEXT(const QString& path)
{
    const qsizetype sep = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= sep + 1) // no dot in the file name, or a name that starts with one
        return path;
    return path.left(dot);
}
