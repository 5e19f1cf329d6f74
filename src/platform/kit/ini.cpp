#include "platform/kit/ini.h"

#include "platform/kit/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// The file as lines of Windows-1252 bytes, with the line ending it used.
struct ProfileText {
    std::vector<std::string> lines;
    std::string eol = "\r\n";
};

ProfileText load(const QString& path)
{
    ProfileText t;
    const QByteArray native = QFile::encodeName(path);
    FILE* f = std::fopen(native.constData(), "rb");
    if (!f)
        return t;
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);

    if (data.find("\r\n") == std::string::npos && data.find('\n') != std::string::npos)
        t.eol = "\n";
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        t.lines.push_back(std::move(line));
        start = end + 1;
    }
    return t;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

// Replaces the file through a synced temporary beside it.
bool save(const QString& path, const ProfileText& t)
{
    std::string data;
    for (const std::string& line : t.lines) {
        data += line;
        data += t.eol;
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".tmp~";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    // Make the rename itself durable.
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Case-insensitive comparison of names in the Windows-1252 code page.
bool sameName(const std::string& a, const std::string& b)
{
    return QString::compare(fromAnsi(a), fromAnsi(b), Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[') {
        const size_t close = t.find(']');
        if (close != std::string::npos)
            return trimmed(t.substr(1, close - 1));
    }
    return std::nullopt;
}

// Splits "key=value"; comment lines and lines without '=' are no keys.
bool keyValueOf(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = trimmed(line);
    if (t.empty() || t.front() == ';')
        return false;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trimmed(line.substr(0, eq));
    value = trimmed(line.substr(eq + 1));
    return !key.empty();
}

// Line range [begin, end) of a section's body, or begin == npos when missing.
struct Range {
    size_t header = std::string::npos;
    size_t begin = std::string::npos;
    size_t end = 0;
};

Range findSection(const ProfileText& t, const std::string& section)
{
    Range r;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        const auto name = sectionOf(t.lines[i]);
        if (!name)
            continue;
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (sameName(*name, section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.begin != std::string::npos)
        r.end = t.lines.size();
    return r;
}

std::optional<size_t> findKey(const ProfileText& t, const Range& r, const std::string& key)
{
    if (r.begin == std::string::npos)
        return std::nullopt;
    for (size_t i = r.begin; i < r.end; ++i) {
        std::string k, v;
        if (keyValueOf(t.lines[i], k, v) && sameName(k, key))
            return i;
    }
    return std::nullopt;
}

} // namespace

PrivateProfile::PrivateProfile(QString path)
    : path_(std::move(path))
{
}

std::optional<QString> PrivateProfile::read(const QString& section, const QString& key) const
{
    const ProfileText t = load(path_);
    const Range r = findSection(t, toAnsi(section));
    const auto line = findKey(t, r, toAnsi(key));
    if (!line)
        return std::nullopt;
    std::string k, v;
    keyValueOf(t.lines[*line], k, v);
    return fromAnsi(v);
}

QString PrivateProfile::readString(const QString& section, const QString& key, const QString& def) const
{
    return read(section, key).value_or(def);
}

int PrivateProfile::readInt(const QString& section, const QString& key, int def) const
{
    const auto v = read(section, key);
    if (!v)
        return def;
    const QString s = v->trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    long long n = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 0x80; ++i) {
        n = n * 10 + (s[i].unicode() - u'0');
        if (n > 0x7fffffffLL)
            n = 0x7fffffffLL;
    }
    return static_cast<int>(negative ? -n : n);
}

QStringList PrivateProfile::keys(const QString& section) const
{
    QStringList out;
    const ProfileText t = load(path_);
    const Range r = findSection(t, toAnsi(section));
    if (r.begin == std::string::npos)
        return out;
    for (size_t i = r.begin; i < r.end; ++i) {
        std::string k, v;
        if (keyValueOf(t.lines[i], k, v))
            out << fromAnsi(k);
    }
    return out;
}

QStringList PrivateProfile::sections() const
{
    QStringList out;
    for (const std::string& line : load(path_).lines)
        if (const auto name = sectionOf(line))
            out << fromAnsi(*name);
    return out;
}

bool PrivateProfile::write(const QString& section, const QString& key, const QString& value)
{
    ProfileText t = load(path_);
    const std::string sec = toAnsi(section);
    const std::string k = toAnsi(key);
    const std::string line = k + "=" + toAnsi(value);
    Range r = findSection(t, sec);
    if (r.begin == std::string::npos) {
        if (!t.lines.empty() && !trimmed(t.lines.back()).empty())
            t.lines.emplace_back();
        t.lines.push_back("[" + sec + "]");
        t.lines.push_back(line);
        return save(path_, t);
    }
    if (const auto at = findKey(t, r, k)) {
        if (t.lines[*at] == line)
            return true;
        t.lines[*at] = line;
        return save(path_, t);
    }
    // New key: after the section's last non-blank line.
    size_t insertAt = r.end;
    while (insertAt > r.begin && trimmed(t.lines[insertAt - 1]).empty())
        --insertAt;
    t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    return save(path_, t);
}

bool PrivateProfile::removeKey(const QString& section, const QString& key)
{
    ProfileText t = load(path_);
    const Range r = findSection(t, toAnsi(section));
    const auto at = findKey(t, r, toAnsi(key));
    if (!at)
        return true;
    t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return save(path_, t);
}

bool PrivateProfile::removeSection(const QString& section)
{
    ProfileText t = load(path_);
    bool removed = false;
    // Remove every copy of the section, as a hand-edited file may repeat it.
    for (Range r = findSection(t, toAnsi(section)); r.header != std::string::npos;
         r = findSection(t, toAnsi(section))) {
        size_t end = r.end;
        t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                      t.lines.begin() + static_cast<std::ptrdiff_t>(end));
        removed = true;
    }
    return removed ? save(path_, t) : true;
}

// ---------------------------------------------------------------------------

namespace {

QString withIniSuffix(const QString& name)
{
    if (!name.isEmpty() && !QFileInfo(name).fileName().contains(u'.'))
        return name + QStringLiteral(".ini");
    return name;
}

} // namespace

TIni::TIni(const QString& fileName)
    : profile_(withIniSuffix(fileName))
{
}

QString TIni::dateText(const QDate& date)
{
    if (!date.isValid())
        return QStringLiteral("  -  -    ");
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QDate TIni::dateFromText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd-MM-yyyy"));
}

// Text: returned as stored; written back when it equals the default exactly.
QString TIni::Get(const QString& section, const QString& key, const QString& def)
{
    const QString value = profile_.readString(section, key, def);
    if (value == def)
        profile_.write(section, key, def);
    return value;
}

// Number: the private-profile integer read.
int TIni::Get(const QString& section, const QString& key, int def)
{
    const int value = profile_.readInt(section, key, def);
    if (value == def)
        profile_.write(section, key, QString::number(def));
    return value;
}

// Logical: true exactly for ".T." in any case; every other text is false.
bool TIni::Get(const QString& section, const QString& key, bool def)
{
    const QString text = profile_.readString(section, key, logicalText(def));
    const bool value = text.toUpper() == QStringLiteral(".T.");
    if (value == def)
        profile_.write(section, key, logicalText(def));
    return value;
}

QDate TIni::Get(const QString& section, const QString& key, const QDate& def)
{
    const QDate value = dateFromText(profile_.readString(section, key, dateText(def)));
    if (value == def)
        profile_.write(section, key, dateText(def));
    return value;
}

bool TIni::Set(const QString& section, const QString& key, const QString& value)
{
    return profile_.write(section, key, value);
}

bool TIni::Set(const QString& section, const QString& key, int value)
{
    return profile_.write(section, key, QString::number(value));
}

bool TIni::Set(const QString& section, const QString& key, bool value)
{
    return profile_.write(section, key, logicalText(value));
}

bool TIni::Set(const QString& section, const QString& key, const QDate& value)
{
    return profile_.write(section, key, dateText(value));
}

bool TIni::Set(const QString& section, const QString& key, double value, int decimals)
{
    return profile_.write(section, key, QString::number(value, 'f', decimals));
}

} // namespace kit
