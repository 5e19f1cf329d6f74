#include "shell/settings.h"

#include "platform/kit/ini.h"
#include "shell/app.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace {

// Why a file could not be written, as the end of a sentence.
QString writeCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("el disco está lleno");
    case EFBIG:
        return QStringLiteral("el fichero supera el tamaño máximo que el sistema permite");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("no se permite escribir en su carpeta");
    case EIO:
        return QStringLiteral("el disco ha dado un error de lectura o escritura");
    default:
        return QStringLiteral("el sistema no ha permitido escribirlo (error %1)").arg(error);
    }
}

} // namespace

QString iniFileOf(const QString& file)
{
    if (!file.isEmpty())
        return file;
    if (TApplication* app = OAPP())
        return app->cIniFile;
    return QString();
}

QString GETINI(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return kit::TIni(iniFileOf(file)).Get(section, key, def);
}

QString GETINI(const QString& file, const QString& section, const QString& key, const char16_t* def)
{
    return GETINI(file, section, key, QString::fromUtf16(def));
}

int GETINI(const QString& file, const QString& section, const QString& key, int def)
{
    return kit::TIni(iniFileOf(file)).Get(section, key, def);
}

bool GETINI(const QString& file, const QString& section, const QString& key, bool def)
{
    return kit::TIni(iniFileOf(file)).Get(section, key, def);
}

QDate GETINI(const QString& file, const QString& section, const QString& key, const QDate& def)
{
    return kit::TIni(iniFileOf(file)).Get(section, key, def);
}

bool SETINI(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return kit::TIni(iniFileOf(file)).Set(section, key, value);
}

bool SETINI(const QString& file, const QString& section, const QString& key, const char16_t* value)
{
    return SETINI(file, section, key, QString::fromUtf16(value));
}

bool SETINI(const QString& file, const QString& section, const QString& key, int value)
{
    return kit::TIni(iniFileOf(file)).Set(section, key, value);
}

bool SETINI(const QString& file, const QString& section, const QString& key, bool value)
{
    return kit::TIni(iniFileOf(file)).Set(section, key, value);
}

bool SETINI(const QString& file, const QString& section, const QString& key, const QDate& value)
{
    return kit::TIni(iniFileOf(file)).Set(section, key, value);
}

bool SETINI(const QString& file, const QString& section, const QString& key, double value, int decimals)
{
    return kit::TIni(iniFileOf(file)).Set(section, key, value, decimals);
}

QString setIniKeys(const QString& file, const QString& section, const std::vector<std::pair<QString, QString>>& values)
{
    int error = 0;
    if (kit::TIni(iniFileOf(file)).profile().writeAll(section, values, &error))
        return {};
    return writeCause(error);
}

QString readIniString(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return kit::PrivateProfile(iniFileOf(file)).readString(section, key, def);
}

void writeIniString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    kit::PrivateProfile(iniFileOf(file)).write(section, key, value);
}

void deleteIniSection(const QString& file, const QString& section)
{
    kit::PrivateProfile(iniFileOf(file)).removeSection(section);
}

namespace {

// Why a file kept its name, as the end of a sentence.
QString renameCause(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("la carpeta no permite cambiar sus ficheros");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("el fichero está en uso");
    default:
        return QStringLiteral("el sistema no ha permitido cambiarle el nombre");
    }
}

} // namespace

SettingsSetAside setAsideUnreadableSettings(const QString& file)
{
    SettingsSetAside result;
    if (file.isEmpty() || kit::looksLikeText(file))
        return result;
    result.unreadable = true;
    const QFileInfo info(file);
    const QString base = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-ilegible-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = base + QStringLiteral(".ini");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + u'-' + QString::number(n) + QStringLiteral(".ini");
    // The name is free (looked at above): a plain rename, whose failure is
    // said in the program's words rather than the system's.
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        result.aside = aside;
    else
        result.error = renameCause(errno);
    return result;
}
