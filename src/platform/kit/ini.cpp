#include "platform/kit/ini.h"

#include "platform/kit/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/uio.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// A line longer than this stays in the file: only its first kHeadBytes are
// kept (what finds it), and its value is read from the file when asked for.
// A hand-made line of many megabytes then costs one pass over the file.
constexpr size_t kLongLine = 1024 * 1024;
constexpr size_t kHeadBytes = 64 * 1024;

// One line of the file, with what it is found by.
struct Line {
    enum class Kind : unsigned char { other, section, key };
    std::string text; // the line, without its ending (a long line: its head)
    bool inFile = false; // a long line, whole only in the file
    std::uint64_t offset = 0; // inFile: where it starts in the file
    std::uint64_t length = 0; // inFile: its length without the ending
    Kind kind = Kind::other;
    QString name; // section or key name, case-folded
    size_t valueBegin = 0; // key lines: the value without surrounding blanks
    size_t valueEnd = 0; //   (inFile: may run past the head)
    bool blank = false; // nothing but blanks
};

struct Profile {
    std::vector<Line> lines;
    bool crlf = true; // line ending the file used
    bool hasLongLines = false;
    // The system's error when the file could not be read whole: such a copy
    // is never written back, or what was not read would be lost.
    int readError = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// [begin, end) of `s` without the blanks around it.
std::pair<size_t, size_t> trimmedRange(std::string_view s, size_t begin, size_t end)
{
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return { begin, end };
}

QString foldedName(std::string_view s, size_t begin, size_t end)
{
    return fromAnsi(s.substr(begin, end - begin)).toCaseFolded();
}

// A "[name]" line is a section; "key=value" a key, unless the line is blank
// or a comment (';').
void classify(Line& line)
{
    const std::string_view t = line.text;
    const auto [b, e] = trimmedRange(t, 0, t.size());
    line.kind = Line::Kind::other;
    line.blank = b == e;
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

// Reads exactly n bytes at `offset`; false when they are not all there.
bool preadAll(int fd, char* buf, size_t n, std::uint64_t offset)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, buf, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        buf += r;
        n -= static_cast<size_t>(r);
        offset += static_cast<std::uint64_t>(r);
    }
    return true;
}

// Splits the file into lines in one pass through a small buffer.
Profile parseFile(int fd)
{
    Profile p;
    bool sawCrLf = false, sawLf = false;
    std::vector<char> buf(kHeadBytes);
    std::string cur; // the line so far (a long line: its head)
    bool longLine = false;
    std::uint64_t pos = 0; // file offset of buf[0]
    std::uint64_t lineStart = 0;
    std::uint64_t lineLength = 0; // bytes of the line so far
    std::int64_t lastSolid = -1; // last non-blank byte of a long line
    std::int64_t solidBefore = -1; // the one before it
    char lastByte = 0;

    const auto finish = [&] {
        const bool cr = lineLength > 0 && lastByte == '\r';
        Line line;
        if (!longLine) {
            if (cr)
                cur.pop_back();
            line = makeLine(std::move(cur));
        } else {
            line.inFile = true;
            line.offset = lineStart;
            line.length = lineLength - (cr ? 1 : 0);
            if (cr && lastSolid == static_cast<std::int64_t>(lineLength) - 1)
                lastSolid = solidBefore;
            line.text = std::move(cur);
            classify(line);
            line.blank = lastSolid < 0;
            if (line.kind == Line::Kind::key)
                line.valueEnd = std::max<size_t>(line.valueBegin, static_cast<size_t>(lastSolid + 1));
            p.hasLongLines = true;
        }
        p.lines.push_back(std::move(line));
        cur.clear();
        longLine = false;
        lineLength = 0;
        lastSolid = solidBefore = -1;
        lastByte = 0;
    };
    const auto take = [&](const char* seg, size_t n) {
        if (n == 0)
            return;
        if (!longLine && cur.size() + n > kLongLine) {
            longLine = true;
            // Where the blanks end so far, for the value's end.
            for (size_t i = 0; i < cur.size(); ++i)
                if (!isBlank(cur[i])) {
                    solidBefore = lastSolid;
                    lastSolid = static_cast<std::int64_t>(i);
                }
            cur.resize(std::min(cur.size(), kHeadBytes));
        }
        if (!longLine) {
            cur.append(seg, n);
        } else {
            if (cur.size() < kHeadBytes)
                cur.append(seg, std::min(n, kHeadBytes - cur.size()));
            // The last two non-blank bytes of this piece, scanning back.
            int found = 0;
            std::int64_t hits[2] = { -1, -1 };
            for (size_t i = n; i-- > 0 && found < 2;)
                if (!isBlank(seg[i]))
                    hits[found++] = static_cast<std::int64_t>(lineLength + i);
            if (found == 2) {
                lastSolid = hits[0];
                solidBefore = hits[1];
            } else if (found == 1) {
                solidBefore = lastSolid;
                lastSolid = hits[0];
            }
        }
        lineLength += n;
        lastByte = seg[n - 1];
    };
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            p.readError = errno;
        if (n <= 0)
            break;
        size_t at = 0;
        while (at < static_cast<size_t>(n)) {
            const void* nl = std::memchr(buf.data() + at, '\n', static_cast<size_t>(n) - at);
            const size_t end
                = nl ? static_cast<size_t>(static_cast<const char*>(nl) - buf.data()) : static_cast<size_t>(n);
            take(buf.data() + at, end - at);
            if (!nl)
                break;
            (lastByte == '\r' && lineLength > 0 ? sawCrLf : sawLf) = true;
            finish();
            lineStart = pos + end + 1;
            at = end + 1;
        }
        pos += static_cast<std::uint64_t>(n);
    }
    if (lineLength > 0)
        finish();
    p.crlf = sawCrLf || !sawLf;
    return p;
}

// Copies `length` bytes at `offset` of one file to the end of another.
bool copyBytes(int from, int to, std::uint64_t offset, std::uint64_t length, std::vector<char>& buf)
{
    buf.resize(kHeadBytes);
    while (length > 0) {
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(length, buf.size()));
        if (!preadAll(from, buf.data(), n, offset))
            return false;
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(to, buf.data() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += static_cast<size_t>(w);
        }
        offset += n;
        length -= n;
    }
    return true;
}

// Writes the lines with their endings, in batches of gathered writes; long
// lines are copied from `source` (the file they were read from) and their
// offsets in the new file returned in `offsets`.
bool writeLines(int fd, const Profile& p, int source, std::vector<std::uint64_t>& offsets)
{
    std::uint64_t written = 0;
    std::vector<char> copyBuf;
    const std::string_view eol = p.crlf ? std::string_view("\r\n") : std::string_view("\n");
    std::vector<iovec> batch;
    const auto flush = [&] {
        size_t first = 0;
        while (first < batch.size()) {
            const int count = static_cast<int>(std::min<size_t>(batch.size() - first, IOV_MAX));
            const ssize_t w = ::writev(fd, batch.data() + first, count);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // Skip what went out; a short write resumes inside a piece.
            written += static_cast<std::uint64_t>(w);
            size_t done = static_cast<size_t>(w);
            while (first < batch.size() && done >= batch[first].iov_len) {
                done -= batch[first].iov_len;
                ++first;
            }
            if (first < batch.size() && done > 0) {
                batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + done;
                batch[first].iov_len -= done;
            }
        }
        batch.clear();
        return true;
    };
    offsets.clear();
    for (const Line& line : p.lines) {
        if (line.inFile) {
            if (!flush())
                return false;
            offsets.push_back(written);
            if (source < 0 || !copyBytes(source, fd, line.offset, line.length, copyBuf))
                return false;
            written += line.length;
        } else if (!line.text.empty()) {
            batch.push_back({ const_cast<char*>(line.text.data()), line.text.size() });
        }
        batch.push_back({ const_cast<char*>(eol.data()), eol.size() });
        if (batch.size() >= 1024 && !flush())
            return false;
    }
    return flush();
}

// Replaces the file through a synced temporary beside it; `source` is the
// file as read, for the long lines. Their new offsets go into `offsets`.
// The system's error of the last write that failed (errno), for the caller
// that tells the user why.
int lastWriteError = 0;

bool save(const QByteArray& target, const Profile& p, int source, std::vector<std::uint64_t>& offsets)
{
    const QByteArray temp = target + ".tmp~";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        lastWriteError = errno;
        return false;
    }
    errno = 0;
    bool ok = writeLines(fd, p, source, offsets) && ::fsync(fd) == 0;
    int err = errno;
    // A close can be the first to hear of a failed write (a network file system).
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        lastWriteError = err != 0 ? err : EIO;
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
    std::int64_t mtime = 0; // nanoseconds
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
    struct stat st { };
    return ::stat(path.constData(), &st) == 0 ? stampOf(st) : Stamp {};
}

// A file changed within this long before it was read may change again
// without its stamp showing it (file times advance in coarse steps): such a
// copy is read again on its next use.
constexpr std::int64_t kRacyNanoseconds = 2'000'000'000;

struct Cached {
    Profile profile;
    Stamp stamp;
    bool trusted = false; // the stamp alone proves the copy current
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
    struct timespec t { };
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
        if (errno != ENOENT && errno != ENOTDIR) {
            c.profile.readError = errno; // there, but closed to us: read again next time
            return c.profile;
        }
        c.trusted = true; // a missing file shows up in the stamp once made
        return c.profile;
    }
    ++fileReads;
    struct stat st { };
    if (::fstat(fd, &st) == 0)
        c.stamp = stampOf(st);
    c.profile = parseFile(fd);
    ::close(fd);
    c.trusted = c.stamp.exists && readAt - c.stamp.mtime > kRacyNanoseconds && c.profile.readError == 0;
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
    Profile& p = it->second.profile;
    if (p.readError != 0) {
        lastWriteError = p.readError;
        cache().erase(it);
        return false;
    }
    // Long lines are copied from the file they were read from, which must
    // still be the one read.
    int source = -1;
    if (p.hasLongLines) {
        source = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        struct stat st { };
        if (source >= 0 && (::fstat(source, &st) != 0 || !(stampOf(st) == it->second.stamp))) {
            ::close(source);
            source = -1;
        }
    }
    std::vector<std::uint64_t> offsets;
    const bool saved = (!p.hasLongLines || source >= 0) && save(native, p, source, offsets);
    if (source >= 0)
        ::close(source);
    if (!saved) {
        cache().erase(it);
        return false;
    }
    size_t next = 0;
    for (Line& line : p.lines)
        if (line.inFile)
            line.offset = offsets[next++];
    it->second.stamp = stampOf(native);
    it->second.trusted = it->second.stamp.exists;
    return true;
}

// The value of a key line; a long line's is read from the file.
std::optional<std::string> valueOf(const QString& path, const Line& l)
{
    if (l.valueEnd <= l.text.size())
        return l.text.substr(l.valueBegin, l.valueEnd - l.valueBegin);
    const QByteArray native = QFile::encodeName(path);
    const auto it = cache().find(native);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st { };
    std::string value(l.valueEnd - l.valueBegin, '\0');
    const bool ok = it != cache().end() && ::fstat(fd, &st) == 0 && stampOf(st) == it->second.stamp
        && preadAll(fd, value.data(), value.size(), l.offset + l.valueBegin);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return value;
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

bool isBlankLine(const Line& line) { return line.blank; }

} // namespace

bool looksLikeText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // missing or closed to us: read as empty, nothing to set aside
    const QByteArray head = file.read(64 * 1024);
    qsizetype controls = 0;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            return false;
        // Tab, line ends, form feed and the old end-of-file mark are text.
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != '\x1A')
            ++controls;
    }
    return controls * 20 <= head.size();
}

PrivateProfile::PrivateProfile(QString path)
    : path_(std::move(path))
{
}

std::uint64_t PrivateProfile::TEST_fileReads() { return fileReads; }

void PrivateProfile::TEST_forgetFiles() { cache().clear(); }

std::optional<QString> PrivateProfile::read(const QString& section, const QString& key) const
{
    // Twice at most: a long line's file may have changed under another hand.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Profile& p = current(path_);
        const auto line = findKey(p, findSection(p, section.toCaseFolded()), key.toCaseFolded());
        if (!line)
            return std::nullopt;
        if (const auto value = valueOf(path_, p.lines[*line]))
            return fromAnsi(*value);
        cache().erase(QFile::encodeName(path_));
    }
    return std::nullopt;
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
            const std::string_view t = l.text;
            const auto [kb, ke] = trimmedRange(t, 0, t.find('='));
            out << fromAnsi(t.substr(kb, ke - kb));
        }
    }
    return out;
}

QStringList PrivateProfile::sections() const
{
    QStringList out;
    for (const Line& l : current(path_).lines)
        if (l.kind == Line::Kind::section) {
            const std::string_view t = l.text;
            const auto [b, e] = trimmedRange(t, 0, t.size());
            const auto [nb, ne] = trimmedRange(t, b + 1, t.find(']', b));
            out << fromAnsi(t.substr(nb, ne - nb));
        }
    return out;
}

namespace {

// Sets a key in the copy in memory; false when it already held that value.
bool setKey(Profile& p, const QString& section, const QString& key, const QString& value)
{
    const std::string sec = toAnsi(section);
    std::string line = toAnsi(key) + "=" + toAnsi(value);
    const Range r = findSection(p, section.toCaseFolded());
    if (r.begin == std::string::npos) {
        if (!p.lines.empty() && !isBlankLine(p.lines.back()))
            p.lines.push_back(makeLine({}));
        p.lines.push_back(makeLine("[" + sec + "]"));
        p.lines.push_back(makeLine(std::move(line)));
        return true;
    }
    if (const auto at = findKey(p, r, key.toCaseFolded())) {
        if (!p.lines[*at].inFile && p.lines[*at].text == line)
            return false;
        p.lines[*at] = makeLine(std::move(line));
        return true;
    }
    // New key: after the section's last non-blank line.
    size_t insertAt = r.end;
    while (insertAt > r.begin && isBlankLine(p.lines[insertAt - 1]))
        --insertAt;
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), makeLine(std::move(line)));
    return true;
}

} // namespace

bool PrivateProfile::write(const QString& section, const QString& key, const QString& value)
{
    return writeAll(section, { { key, value } });
}

bool PrivateProfile::writeAll(
    const QString& section, const std::vector<std::pair<QString, QString>>& values, int* error)
{
    if (error)
        *error = 0;
    Profile& p = current(path_);
    bool changed = false;
    for (const auto& [key, value] : values)
        changed = setKey(p, section, key, value) || changed;
    if (!changed)
        return true;
    lastWriteError = 0;
    if (commit(path_))
        return true;
    if (error)
        *error = lastWriteError != 0 ? lastWriteError : EIO;
    return false;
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
