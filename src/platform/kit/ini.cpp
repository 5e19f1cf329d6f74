#include "platform/kit/ini.h"

#include "platform/kit/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// One line of the file, with what it is found by.
struct Line {
    enum class Kind : unsigned char { other, section, key };
    std::string text;        // as stored, without its line ending
    Kind kind = Kind::other;
    QString name;            // section or key name, case-folded
    size_t valueBegin = 0;   // key lines: the value without surrounding blanks
    size_t valueEnd = 0;
};

struct Profile {
    std::vector<Line> lines;
    bool crlf = true;        // line ending the file used
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// [begin, end) of `s` without the blanks around it.
std::pair<size_t, size_t> trimmedRange(const std::string& s, size_t begin, size_t end)
{
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return { begin, end };
}

QString foldedName(const std::string& s, size_t begin, size_t end)
{
    return fromAnsi(std::string_view(s).substr(begin, end - begin)).toCaseFolded();
}

// A "[name]" line is a section; "key=value" a key, unless the line is blank
// or a comment (';').
void classify(Line& line)
{
    const std::string& t = line.text;
    const auto [b, e] = trimmedRange(t, 0, t.size());
    line.kind = Line::Kind::other;
    if (e - b >= 2 && t[b] == '[') {
        const size_t close = t.find(']', b);
        if (close != std::string::npos && close < e) {
            const auto [nb, ne] = trimmedRange(t, b + 1, close);
            line.kind = Line::Kind::section;
            line.name = foldedName(t, nb, ne);
            return;
        }
    }
    if (b == e || t[b] == ';')
        return;
    const size_t eq = t.find('=');
    if (eq == std::string::npos)
        return;
    const auto [kb, ke] = trimmedRange(t, 0, eq);
    if (kb == ke)
        return;
    line.kind = Line::Kind::key;
    line.name = foldedName(t, kb, ke);
    std::tie(line.valueBegin, line.valueEnd) = trimmedRange(t, eq + 1, t.size());
}

Line makeLine(std::string text)
{
    Line line;
    line.text = std::move(text);
    classify(line);
    return line;
}

Profile parse(const std::string& data)
{
    Profile p;
    p.crlf = !(data.find("\r\n") == std::string::npos && data.find('\n') != std::string::npos);
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        size_t stop = end;
        if (stop > start && data[stop - 1] == '\r')
            --stop;
        p.lines.push_back(makeLine(data.substr(start, stop - start)));
        start = end + 1;
    }
    return p;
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
bool save(const QByteArray& target, const Profile& p)
{
    std::string data;
    size_t size = 0;
    for (const Line& line : p.lines)
        size += line.text.size() + 2;
    data.reserve(size);
    for (const Line& line : p.lines) {
        data += line.text;
        data += p.crlf ? std::string_view("\r\n") : std::string_view("\n");
    }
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
    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// What identifies one version of a file without reading it.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtime = 0;  // nanoseconds
    std::int64_t ctime = 0;
    bool operator==(const Stamp&) const = default;
};

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

Stamp stampOf(const struct stat& st)
{
    return { true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim) };
}

Stamp stampOf(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? stampOf(st) : Stamp {};
}

// A file changed within this long before it was read may change again
// without its stamp showing it (file times advance in coarse steps): such a
// copy is read again on its next use.
constexpr std::int64_t kRacyNanoseconds = 2'000'000'000;

struct Cached {
    Profile profile;
    Stamp stamp;
    bool trusted = false;  // the stamp alone proves the copy current
};

// The settings files read so far, by path. Few files are ever used (the
// settings and the tips); a run that names many just starts afresh.
std::map<QByteArray, Cached>& cache()
{
    static std::map<QByteArray, Cached> files;
    return files;
}
constexpr size_t kMaxCachedFiles = 16;

std::uint64_t fileReads = 0;

std::int64_t nowNanoseconds()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// The file's lines: kept in memory and read again only when the file changed
// under another hand (or was read while still changing).
Profile& current(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    auto& files = cache();
    auto it = files.find(native);
    if (it != files.end() && it->second.trusted && it->second.stamp == stampOf(native))
        return it->second.profile;
    if (it == files.end()) {
        if (files.size() >= kMaxCachedFiles)
            files.clear();
        it = files.emplace(native, Cached {}).first;
    }
    Cached& c = it->second;
    c = Cached {};
    const std::int64_t readAt = nowNanoseconds();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        c.trusted = true;  // a missing file shows up in the stamp once made
        return c.profile;
    }
    ++fileReads;
    struct stat st {};
    std::string data;
    if (::fstat(fd, &st) == 0) {
        c.stamp = stampOf(st);
        data.reserve(static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
    }
    char buf[64 * 1024];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    c.profile = parse(data);
    c.trusted = c.stamp.exists && readAt - c.stamp.mtime > kRacyNanoseconds;
    return c.profile;
}

// Writes the changed lines through to the file. On failure the copy in
// memory is dropped, so the next read sees the file as it is.
bool commit(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    auto it = cache().find(native);
    if (it == cache().end())
        return false;
    if (!save(native, it->second.profile)) {
        cache().erase(it);
        return false;
    }
    it->second.stamp = stampOf(native);
    it->second.trusted = it->second.stamp.exists;
    return true;
}

// Line range [begin, end) of a section's body, or begin == npos when missing.
struct Range {
    size_t header = std::string::npos;
    size_t begin = std::string::npos;
    size_t end = 0;
};

Range findSection(const Profile& p, const QString& folded)
{
    Range r;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind != Line::Kind::section)
            continue;
        if (r.begin != std::string::npos) {
            r.end = i;
            return r;
        }
        if (p.lines[i].name == folded) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.begin != std::string::npos)
        r.end = p.lines.size();
    return r;
}

std::optional<size_t> findKey(const Profile& p, const Range& r, const QString& folded)
{
    if (r.begin == std::string::npos)
        return std::nullopt;
    for (size_t i = r.begin; i < r.end; ++i)
        if (p.lines[i].kind == Line::Kind::key && p.lines[i].name == folded)
            return i;
    return std::nullopt;
}

bool isBlankLine(const Line& line)
{
    const auto [b, e] = trimmedRange(line.text, 0, line.text.size());
    return b == e;
}

} // namespace

PrivateProfile::PrivateProfile(QString path)
    : path_(std::move(path))
{
}

std::uint64_t PrivateProfile::TEST_fileReads()
{
    return fileReads;
}

void PrivateProfile::TEST_forgetFiles()
{
    cache().clear();
}

std::optional<QString> PrivateProfile::read(const QString& section, const QString& key) const
{
    const Profile& p = current(path_);
    const auto line = findKey(p, findSection(p, section.toCaseFolded()), key.toCaseFolded());
    if (!line)
        return std::nullopt;
    const Line& l = p.lines[*line];
    return fromAnsi(std::string_view(l.text).substr(l.valueBegin, l.valueEnd - l.valueBegin));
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
    const Profile& p = current(path_);
    const Range r = findSection(p, section.toCaseFolded());
    if (r.begin == std::string::npos)
        return out;
    for (size_t i = r.begin; i < r.end; ++i) {
        const Line& l = p.lines[i];
        if (l.kind == Line::Kind::key) {
            const auto [kb, ke] = trimmedRange(l.text, 0, l.text.find('='));
            out << fromAnsi(std::string_view(l.text).substr(kb, ke - kb));
        }
    }
    return out;
}

QStringList PrivateProfile::sections() const
{
    QStringList out;
    for (const Line& l : current(path_).lines)
        if (l.kind == Line::Kind::section) {
            const auto [b, e] = trimmedRange(l.text, 0, l.text.size());
            const auto [nb, ne] = trimmedRange(l.text, b + 1, l.text.find(']', b));
            out << fromAnsi(std::string_view(l.text).substr(nb, ne - nb));
        }
    return out;
}

bool PrivateProfile::write(const QString& section, const QString& key, const QString& value)
{
    Profile& p = current(path_);
    const std::string sec = toAnsi(section);
    std::string line = toAnsi(key) + "=" + toAnsi(value);
    const Range r = findSection(p, section.toCaseFolded());
    if (r.begin == std::string::npos) {
        if (!p.lines.empty() && !isBlankLine(p.lines.back()))
            p.lines.push_back(makeLine({}));
        p.lines.push_back(makeLine("[" + sec + "]"));
        p.lines.push_back(makeLine(std::move(line)));
        return commit(path_);
    }
    if (const auto at = findKey(p, r, key.toCaseFolded())) {
        if (p.lines[*at].text == line)
            return true;
        p.lines[*at] = makeLine(std::move(line));
        return commit(path_);
    }
    // New key: after the section's last non-blank line.
    size_t insertAt = r.end;
    while (insertAt > r.begin && isBlankLine(p.lines[insertAt - 1]))
        --insertAt;
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), makeLine(std::move(line)));
    return commit(path_);
}

bool PrivateProfile::removeKey(const QString& section, const QString& key)
{
    Profile& p = current(path_);
    const auto at = findKey(p, findSection(p, section.toCaseFolded()), key.toCaseFolded());
    if (!at)
        return true;
    p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return commit(path_);
}

bool PrivateProfile::removeSection(const QString& section)
{
    Profile& p = current(path_);
    const QString folded = section.toCaseFolded();
    bool removed = false;
    // Remove every copy of the section, as a hand-edited file may repeat it.
    for (Range r = findSection(p, folded); r.header != std::string::npos; r = findSection(p, folded)) {
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        removed = true;
    }
    return removed ? commit(path_) : true;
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
