#include "datacmd/startrepair.h"

#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/integrity.h"
#include "datacmd/open.h"
#include "datacmd/reindex.h"
#include "datacmd/renumber.h"
#include "platform/dbf/cdx_file.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/language.h"
#include "shell/msgbox.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mark of a change cut short: one left on between the changes of a
// writer killed in this boot is not (the engine opens such an index).
bool bearsChangingMark(const std::filesystem::path& file)
{
    QFile f(data::fromPath(file));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = f.read(qint64(dbf::cdx::kChangingMarkOffset + sizeof dbf::cdx::kChangingMark));
    return first.size() == qsizetype(dbf::cdx::kChangingMarkOffset + sizeof dbf::cdx::kChangingMark)
        && dbf::cdx::cutShort(reinterpret_cast<const std::uint8_t*>(first.constData()));
}

// Whether another open of `file` (another copy of the program, most often)
// holds one of the locks the table engine takes on every file it opens.
// Looked at without taking a lock: the holder is never kept from a file.
bool heldByAnother(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    bool held = false;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0) {
        held = probe.l_type != F_UNLCK;
    } else if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        // A file system without record locks: the engine's flock tells, a
        // shared one taken and given back at once.
        held = errno == EWOULDBLOCK;
    } else {
        // Closing the file just below lets the lock go all the same.
        (void)::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

// Each running copy of the program marks its session with a file of its own
// beside its settings, "kestrova-<process>.sesion", holding the data folder
// it works on, the process and the moment it started (as the system counts
// it): made at the start, removed with the main window when the program
// ends normally. One whose process no longer runs is the mark of a session
// that never ended (a forced end, a power cut). It is kept out of the data
// folder, which backups copy whole.
// A session that ends normally while a table holds records past its header's
// count (the header's write failed, and so did every later one) leaves its
// file behind, marked as ended: after the data folder's line, the line
// "terminada" and one line per such table, its file name and the whole
// records it held ("libros.dbf 13"). The next start tells the tables'
// opening so (setHeadersLeftBehind) and removes the file.
constexpr std::string_view kSessionPrefix = "kestrova-";
constexpr std::string_view kSessionSuffix = ".sesion";
constexpr std::string_view kSessionEnded = "terminada\n";
// The name of the object that ends the session with the main window.
constexpr QLatin1StringView kSessionObject("kestrova-sesion");

// The moment a process started, as /proc counts it; empty when it does not run.
std::string processStart(long pid)
{
    QFile f(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // After the command's name in parentheses, the 20th field is the start.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19].toStdString() : std::string();
}

// The marker's text: the data folder, then the process and its start.
std::string sessionText(const std::filesystem::path& dataFolder, long pid)
{
    return dataFolder.lexically_normal().string() + '\n' + std::to_string(pid) + ' ' + processStart(pid) + '\n';
}

// The whole records a table file holds when they are more than its header
// counts, read from the header and the file's size; 0 otherwise, or when
// the file cannot be read.
quint32 recordsPastTheCount(const std::filesystem::path& table)
{
    QFile f(data::fromPath(table));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(12);
    if (head.size() < 12)
        return 0;
    const auto byte = [&head](int i) { return static_cast<quint32>(static_cast<unsigned char>(head[i])); };
    const quint32 count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const quint32 headerLength = byte(8) | byte(9) << 8;
    const quint32 recordLength = byte(10) | byte(11) << 8;
    const qint64 size = f.size();
    if (recordLength == 0 || size < headerLength)
        return 0;
    const qint64 whole = (size - headerLength) / recordLength;
    return whole > count && whole <= 0xffffffff ? static_cast<quint32>(whole) : 0;
}

// Removes the session's marker when the main window goes, or marks it as
// ended when a table is left with records its header does not count.
class SessionEnd : public QObject {
public:
    SessionEnd(QObject* window, std::filesystem::path marker, std::filesystem::path dataFolder)
        : QObject(window)
        , marker_(std::move(marker))
        , data_(std::move(dataFolder))
    {
        setObjectName(kSessionObject);
    }
    ~SessionEnd() override
    {
        std::string text = data_.lexically_normal().string() + '\n' + std::string(kSessionEnded);
        bool left = false;
        for (const data::TableDef& table : data::tables()) {
            const auto file = dbf::findFileNoCase(data_, table.dbfName());
            if (!file.ok())
                continue;
            if (const quint32 whole = recordsPastTheCount(*file)) {
                text += file->filename().string() + ' ' + std::to_string(whole) + '\n';
                left = true;
            }
        }
        std::error_code ec;
        if (!left) {
            std::filesystem::remove(marker_, ec);
            return;
        }
        QFile f(data::fromPath(marker_));
        const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && f.write(text.data(), qint64(text.size())) == qint64(text.size()) && f.flush()
            && ::fsync(f.handle()) == 0;
        f.close();
        // Not written: the next start blames another program, and removes
        // what is left of the file.
        if (!written)
            std::filesystem::remove(marker_, ec);
    }

private:
    std::filesystem::path marker_;
    std::filesystem::path data_;
};

// The tables an ended session's marker lists after its "terminada" line
// (`notes`), into `tables`.
void readHeadersLeft(std::string_view notes, QHash<QString, quint32>& tables)
{
    while (!notes.empty()) {
        const size_t eol = notes.find('\n');
        const std::string_view line = notes.substr(0, eol);
        notes = eol == std::string_view::npos ? std::string_view() : notes.substr(eol + 1);
        const size_t space = line.rfind(' ');
        if (space == std::string_view::npos || space == 0)
            continue;
        quint32 whole = 0;
        const auto [end, err] = std::from_chars(line.data() + space + 1, line.data() + line.size(), whole);
        if (err == std::errc() && end == line.data() + line.size() && whole > 0)
            tables.insert(QString::fromStdString(std::string(line.substr(0, space))), whole);
    }
}

// "a", "a y b", "a, b y c".
QString joined(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(u", "_s) + u" y "_s + names.last();
}

} // namespace

QStringList indexesLeftChanging(const std::filesystem::path& folder)
{
    QStringList found;
    if (folder.empty())
        return found;
    for (const data::TableDef& table : data::tables()) {
        if (!table.hasIndex())
            continue;
        const auto file = dbf::findFileNoCase(folder, table.cdxName());
        if (file.ok() && bearsChangingMark(*file))
            found << QString::fromStdString(file->filename().string());
    }
    return found;
}

bool reindexFinishingChange(bool message)
{
    kit::ProgressDialog dialog(kit::languageTemplate(u"UT_INDEXAR"_s, languageCode()));
    if (!dialog.isValid())
        return false;
    dialog.control<QLabel>(111)->setPixmap(kit::bitmap(u"BB_INDEX"_s));
    dialog.setText(99, u"Generando índices de la aplicación"_s);
    QLabel* label = dialog.control<QLabel>(10);
    QProgressBar* bar = dialog.meter(101);

    bool done = false;
    dialog.run([&] {
        if (!UT_CREARCDX(label, bar))
            return; // said; the pass never runs on an incomplete set
        // The change is finished on the tables as they stand once indexed,
        // so that the pass counts every item under the name it now cites.
        bool finished = DB_OPENALL() && callEntry(u"REFCASCADAS"_s, {}, true).toBool();
        DBCLOSEALL();
        if (finished)
            done = UT_INTEGRIDAD(label, bar);
    });
    if (done && message)
        MSGINFO(u"La regeneración de índices se realizó correctamente."_s);
    return done;
}

bool anotherCopyAtWork(const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    if (heldByAnother(data::integrity::pendingPassPath(folder)))
        return true;
    for (const data::TableDef& table : data::tables())
        for (const std::string& name : { table.dbfName(), table.cdxName(), table.fptName() }) {
            const auto file = dbf::findFileNoCase(folder, name);
            if (file.ok() && heldByAnother(*file))
                return true;
        }
    return false;
}

bool beginSession(QObject* window, const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder)
{
    if (!window || programFolder.empty() || dataFolder.empty()
        || window->findChild<QObject*>(kSessionObject, Qt::FindDirectChildrenOnly))
        return false; // begun already for this window
    const long self = static_cast<long>(::getpid());
    const std::string ownName = std::string(kSessionPrefix) + std::to_string(self) + std::string(kSessionSuffix);
    const std::string folderLine = dataFolder.lexically_normal().string() + '\n';
    bool unfinished = false;
    std::error_code ec;
    std::vector<std::filesystem::path> ended;
    QHash<QString, quint32> headersLeft;
    for (std::filesystem::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kSessionPrefix.size() + kSessionSuffix.size() || !name.starts_with(kSessionPrefix)
            || !name.ends_with(kSessionSuffix))
            continue;
        QFile f(data::fromPath(it->path()));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const std::string held = f.readAll().toStdString();
        if (!held.starts_with(folderLine))
            continue; // another data folder's
        if (std::string_view(held).substr(folderLine.size()).starts_with(kSessionEnded)) {
            // A session that ended normally, leaving a header behind.
            readHeadersLeft(std::string_view(held).substr(folderLine.size() + kSessionEnded.size()), headersLeft);
            ended.push_back(it->path());
            continue;
        }
        if (name == ownName)
            continue;
        long pid = 0;
        const char* digits = held.data() + folderLine.size();
        std::from_chars(digits, held.data() + held.size(), pid);
        // Still running (the same process, not another that took its number
        // since): another copy's session.
        if (pid > 0 && held == sessionText(dataFolder, pid))
            continue;
        unfinished = true;
        ended.push_back(it->path());
    }
    for (const std::filesystem::path& p : ended)
        std::filesystem::remove(p, ec);
    setHeadersLeftBehind(headersLeft);
    const std::filesystem::path own = programFolder / ownName;
    const std::string text = sessionText(dataFolder, self);
    QFile f(data::fromPath(own));
    const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.write(text.data(), qint64(text.size())) == qint64(text.size()) && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // Not written: the next start only words a cause less well.
    if (written && dbf::syncFolder(programFolder).ok())
        new SessionEnd(window, own, dataFolder);
    else
        std::filesystem::remove(own, ec);
    return unfinished;
}

void endSession(QObject* window)
{
    if (window)
        delete window->findChild<QObject*>(kSessionObject, Qt::FindDirectChildrenOnly);
}

bool integrityPassCutShort(const std::filesystem::path& folder)
{
    std::error_code ec;
    return !folder.empty() && std::filesystem::exists(data::integrity::pendingPassPath(folder), ec);
}

bool UT_REPARARINICIO()
{
    const std::filesystem::path folder = data::dataFolder();
    // Records past a header's count are then the program's own unfinished
    // write, and the boxes of the tables' opening say so.
    if (TApplication* app = OAPP())
        setLastSessionUnfinished(
            beginSession(app->oWndMain, QFileInfo(app->cIniFile).absolutePath().toStdString(), folder));
    (void)settleRenumbering(SettleFor::start); // a renumbering cut short: undone or finished, and said
    const QStringList marked = indexesLeftChanging(folder);
    // An integrity pass killed between two walks leaves no index marked,
    // only its marker: it is run again and told.
    const bool passCut = integrityPassCutShort(folder);
    // A change killed before it wrote a single record leaves no index marked,
    // only its journal: it is finished and told all the same.
    const bool pending = marked.isEmpty() && callEntry(u"REFPENDIENTE"_s, {}, false).toBool();
    if (marked.isEmpty() && !pending && !passCut)
        return false;
    // What another copy of the program is doing right now is no crash's
    // leftover: mending it alongside would spoil its work.
    if (anotherCopyAtWork(folder)) {
        QString text = u"Otra copia de Kestrova está trabajando con la carpeta de datos "_s + data::fromPath(folder);
        if (marked.size() == 1)
            text += u" y tiene a medio modificar el fichero de índices "_s + marked.front();
        else if (!marked.isEmpty())
            text += u" y tiene a medio modificar los ficheros de índices "_s + joined(marked);
        else if (passCut)
            text += u" y está comprobando la integridad de los datos"_s;
        text += u": no se ha tocado nada de lo que está haciendo.\r\n\r\nSi esa copia se detuviera sin terminarlo, "
                u"se reparará la próxima vez que se inicie Kestrova."_s;
        MSGINFO(text);
        return false;
    }
    const QString change = callEntry(u"REFPENDIENTETEXTO"_s, {}, QString()).toString();
    bool done = false;
    if (!marked.isEmpty() || (pending && passCut)) {
        done = UT_INDEXAR(false); // the tags, a change pending, then the pass
    } else if (pending) {
        done = DB_OPENALL() && callEntry(u"REFCASCADAS"_s, {}, false).toBool();
        DBCLOSEALL();
    } else {
        done = UT_INTEGRIDAD(); // the indexes are sound: the pass alone is owed
    }

    if (!done) {
        QString text = u"Kestrova se detuvo la última vez mientras modificaba los datos (un cierre forzado, un corte "
                       u"de luz...)."_s;
        text += u"\r\nNo se ha podido reparar todo lo que quedó a medias; los motivos se han indicado antes.\r\n\r\n"
                u"Cuando estén corregidos, regenere los índices (Utilidades, Reindexar)."_s;
        MSGALERT(text);
        return false;
    }
    if (marked.isEmpty() && change.isEmpty() && !passCut)
        return false; // a journal of a change that was already whole: nothing mended
    QStringList lines;
    if (!marked.isEmpty())
        lines << (marked.size() == 1
                ? u"se ha regenerado el fichero de índices "_s + marked.front() + u", que quedó a medio modificar"_s
                : u"se han regenerado los ficheros de índices "_s + joined(marked)
                    + u", que quedaron a medio modificar"_s);
    if (!change.isEmpty())
        lines << change;
    if (passCut)
        lines << u"se ha vuelto a hacer la comprobación de la integridad de los datos, que quedó a medias: se han "
                 u"vuelto a contar los usos de cada nombre de las listas y se ha rehecho el libro de préstamos"_s;
    else if (!marked.isEmpty())
        lines << u"se han vuelto a contar los usos de cada nombre de las listas"_s;
    MSGINFO(startRepairMessage(lines));
    return true;
}
