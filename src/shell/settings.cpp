#include "shell/settings.h"

#include "platform/kit/ini.h"
#include "platform/kit/spanish.h"
#include "shell/app.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Why a file could not be written, as the end of a sentence.
QString writeCause(int error)
{
    const QString reason = kit::systemErrorReason(error);
    return reason.isEmpty() ? QStringLiteral("el sistema no ha permitido escribirlo (error %1)").arg(error) : reason;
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

// A line a person could have written: no NUL, no control character but
// the blanks and the old end-of-file mark.
bool textLine(const QByteArray& line)
{
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\f' && c != '\v' && c != '\x1A') || byte == 0x7F)
            return false;
    }
    return true;
}

// A line that sets something: a section header or a key.
bool settingLine(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    return t.startsWith('[') || (t.contains('=') && !t.startsWith('=') && !t.startsWith(';'));
}

// Writes `bytes` into a new file `path` (which must not exist) and syncs
// it; 0, or errno's value with nothing left behind.
int writeNewFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(path.constData());
    return error;
}

void syncFolderOf(const QString& file)
{
    const int fd
        = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SettingsSetAside setAsideUnreadableSettings(const QString& file)
{
    SettingsSetAside result;
    if (file.isEmpty() || kit::looksLikeText(file))
        return result;
    result.unreadable = true;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("no se ha podido leer");
        return result;
    }
    const QByteArray bytes = in.readAll();
    in.close();

    // The lines that are text stay; the rest is what cannot be read. A file
    // none of whose lines sets anything is noise (another file saved under
    // its name): nothing of it is kept.
    const QByteArray eol = bytes.contains("\r\n") || !bytes.contains('\n') ? "\r\n" : "\n";
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    QByteArray kept;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!textLine(line)) {
            ++result.unreadableLines;
            continue;
        }
        if (settingLine(line))
            ++result.readableSettings;
        kept += line + eol;
    }
    if (result.readableSettings == 0)
        kept.clear();

    // The whole file is copied aside, under a free dated name, before it is
    // touched: whatever could not be read is kept there.
    const QFileInfo info(file);
    const QString base = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral("-ilegible-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = base + QStringLiteral(".ini");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + u'-' + QString::number(n) + QStringLiteral(".ini");
    if (const int error = writeNewFile(QFile::encodeName(aside), bytes); error != 0) {
        result.error = writeCause(error);
        return result;
    }
    result.aside = aside;

    // The file keeps only its readable lines: written beside it, synced and
    // renamed over it, so that it is the old or the new, never half.
    const QByteArray native = QFile::encodeName(file);
    const QByteArray temp = native + ".tmp~";
    ::unlink(temp.constData());
    if (const int error = writeNewFile(temp, kept); error != 0) {
        result.error = writeCause(error);
        return result;
    }
    if (::rename(temp.constData(), native.constData()) != 0) {
        result.error = renameCause(errno);
        ::unlink(temp.constData());
        return result;
    }
    syncFolderOf(file);
    result.cleaned = true;
    return result;
}
