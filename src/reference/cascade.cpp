/*
 * Renames or deletes an entry of a reference list and carries the change into every field of other
 * tables that cites the entry by name. renameEntry and deleteEntry check the entry and that each
 * citing table can be written, durably write a journal describing the change, then run it through
 * runPending: the entry's own part in applyToEntry and the citing fields in applyCascade, which
 * handles one field at a time through cascadeOne and citingRecords. The journal is removed only
 * after everything succeeded, so finishPendingCascade can replay a change cut short; pendingEntry
 * finds the entry again if its record number no longer fits. Further pending repairs can be
 * registered by name, and the three entries registered at the end check, finish and describe all
 * of them together.
 */
#include "reference/cascade.h"

#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/progress.h"
#include "reference/namecheck.h"
#include "reference/position.h"
#include "shell/aget.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace reference {

namespace {

// Name of the journal file inside the data folder. The magic must be its first line, or
// readJournal reports the file as corrupt.
constexpr const char* kJournalName = "cascada.pendiente";
constexpr const char* kJournalMagic = "KESTROVA-CASCADA 1";

// Falls back to a fixed name when the application sets none.
QString productName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? u"Kestrova"_s : name;
}

// The wait message of a list's rename or delete, and its title.
QString waitText(const RefList& list, bool remove)
{
    // The list's own text for the action when it has one, otherwise a generic message.
    const QString& own = remove ? list.deleteWaitText : list.renameWaitText;
    return own.isEmpty() ? u"Revisando ficheros relacionados. Espere un momento..."_s : own;
}

// Only a rename on a list that asks for it is titled with the application's version, and only when
// that version is not empty; every other case uses the product name.
QString waitTitle(const RefList& list, bool remove)
{
    if (!remove && list.renameWaitTitledWithVersion)
        if (const TApplication* app = OAPP(); app && !app->cVersion.isEmpty())
            return app->cVersion;
    return productName();
}

// Fsyncing the directory itself makes a rename or unlink inside it survive a crash.
dbf::Status syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return dbf::Status::fromErrno("open", folder.string(), errno);
    const int rc = ::fsync(fd);
    // errno is saved before close, which could overwrite it.
    const int err = errno;
    ::close(fd);
    return rc == 0 ? dbf::Status() : dbf::Status::fromErrno("fsync", folder.string(), err);
}

// The tag of `alias` keyed first by `field` over every live record
// ("upper(LiAutor)+upper(LiTitulo)" for LIAUTOR), or empty when none is.
std::string tagKeyedBy(const QString& alias, const QString& field)
{
    const data::TableDef* def = data::tableByAlias(alias.toStdString());
    if (!def)
        return {};
    // The key is compared with spaces removed and in upper case, against "UPPER(" + field + ")".
    // For field LiAutor, the key "upper(LiAutor)+upper(LiTitulo)" becomes
    // "UPPER(LIAUTOR)+UPPER(LITITULO)" and starts with "UPPER(LIAUTOR)" followed by '+', so it
    // matches.
    const std::string head = "UPPER(" + field.toUpper().toStdString() + ")";
    for (const data::TagDef& tag : def->tags) {
        std::string key;
        for (char c : tag.key)
            if (c != ' ')
                key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string cond;
        for (char c : tag.condition)
            if (c != ' ')
                cond += c;
        // The condition keeps its case and must read exactly "!deleted()" once spaces are gone; a
        // tag with no condition is skipped as well.
        if (cond != "!deleted()")
            continue; // a conditional tag does not hold every record
        // The prefix must end the key or be followed by '+', so a key such as UPPER(LIAUTORX) does
        // not count for LiAutor.
        if (key.compare(0, head.size(), head) == 0 && (key.size() == head.size() || key[head.size()] == '+'))
            return std::string(tag.name);
    }
    return {};
}

// The records of `t` whose field `fi` matches `target` at the field's width.
dbf::Result<std::vector<std::uint32_t>> citingRecords(
    dbf::Table& t, int fi, int width, const CitingField& citing, const std::string& target)
{
    // Only record numbers are gathered; nothing is written during the walk, so the walk never runs
    // over an order whose keys are being changed.
    std::vector<std::uint32_t> found;
    auto walkAll = [&]() -> dbf::Status {
        if (dbf::Status s = t.goTop(); !s.ok())
            return s;
        while (!t.eof()) {
            if (matchKey(t.text(fi), width) == target)
                found.push_back(t.recno());
            if (dbf::Status s = t.skip(1); !s.ok())
                return s;
        }
        return {};
    };

    // With a kind tag the whole tag is walked and each record compared, because the name is not
    // what the tag is keyed by.
    if (!citing.kindTag.isEmpty()) {
        // Another reference table: only the citing kind's entries.
        if (dbf::Status s = t.selectOrder(citing.kindTag.toStdString()); !s.ok())
            return s;
        if (dbf::Status s = walkAll(); !s.ok())
            return s;
        return found;
    }

    const std::string tag = tagKeyedBy(citing.alias, citing.field);
    // A tag that cannot be selected falls through to the full scan in record order.
    if (!tag.empty() && t.selectOrder(tag).ok()) {
        // The records holding the name stand together in the tag keyed by
        // the field: seek the name padded to the field's width.
        std::string padded = target;
        // For example, target "ANA" with width 5 is sought as "ANA  ". When the seek misses, the
        // loop below never runs and the result is empty.
        padded.resize(static_cast<size_t>(width), ' ');
        dbf::Result<bool> hit = t.seek(padded);
        if (!hit.ok())
            return hit.status();
        // The loop stops at the first record whose name differs, since matching records stand
        // together in the tag.
        while (*hit && !t.eof() && matchKey(t.text(fi), width) == target) {
            found.push_back(t.recno());
            if (dbf::Status s = t.skip(1); !s.ok())
                return s;
        }
        return found;
    }

    // No such tag: every record, in record order.
    if (dbf::Status s = t.selectOrder(0); !s.ok())
        return s;
    if (dbf::Status s = walkAll(); !s.ok())
        return s;
    return found;
}

// Where a citing field lives: its open table, the field's index and the
// width its names are matched and written at.
struct CitingPlace {
    dbf::Table* t = nullptr;
    int fi = -1;
    int width = 0;
};

// The width is cutWidth when that is positive and smaller than the field. For a 40-wide field:
// cutWidth 30 gives 30, cutWidth 50 gives 40, cutWidth 0 gives 40.
dbf::Result<CitingPlace> citingPlace(const CitingField& citing)
{
    dbf::Table* t = data::workAreas().find(citing.alias.toStdString());
    if (!t)
        return dbf::Status::notFound("the table " + citing.alias.toStdString() + " is not open");
    const int fi = t->fieldIndex(citing.field.toStdString());
    if (fi < 0)
        return dbf::Status::notFound("no field " + citing.field.toStdString() + " in " + citing.alias.toStdString());
    const int fieldWidth = t->field(fi).width;
    return CitingPlace { t, fi, citing.cutWidth > 0 ? std::min(citing.cutWidth, fieldWidth) : fieldWidth };
}

// Rewrites or blanks one citing field in every record holding the old name, and returns how many
// records it changed.
dbf::Result<std::uint64_t> cascadeOne(
    const CitingField& citing, const std::string& oldAnsi, const std::string& newAnsi, bool remove)
{
    const dbf::Result<CitingPlace> place = citingPlace(citing);
    if (!place.ok())
        return place.status();
    dbf::Table* t = place->t;
    const int fi = place->fi;
    const int width = place->width;
    const std::string target = matchKey(oldAnsi, width);
    // An old name that matches as empty changes nothing, so blank fields are never taken as citing
    // it.
    if (target.empty())
        return std::uint64_t { 0 };
    // The new name is cut to the match width. With width 30, a 35-byte name keeps its first 30
    // bytes.
    const std::string written = newAnsi.substr(0, std::min(newAnsi.size(), static_cast<size_t>(width)));

    KeepPosition keep(*t);
    dbf::Result<std::vector<std::uint32_t>> records = citingRecords(*t, fi, width, citing, target);
    if (!records.ok())
        return records.status();
    std::uint64_t changed = 0;
    for (std::uint32_t recno : *records) {
        if (dbf::Status s = t->goTo(recno); !s.ok())
            return s;
        // Each gathered record is checked again after goTo. One that is hidden, or that no longer
        // holds the old name, is left alone, so replaying a half-done cascade counts only the
        // records still to change.
        if (!t->visible() || matchKey(t->text(fi), width) != target)
            continue;
        dbf::Status s = remove ? t->blankField(fi) : t->putText(fi, written);
        // Each record is flushed right after its write; the table is committed once, at the end.
        if (s.ok())
            s = t->flush();
        if (!s.ok())
            return s;
        ++changed;
    }
    // One sync for the table: the journal covers a crash before it.
    if (dbf::Status s = t->commit(); !s.ok())
        return s;
    return changed;
}

// The entry a pending change is about: the journalled record when it still
// is an entry of the list holding the old name. Otherwise (the structure
// upgrade or a pack renumbered the records since) the one entry of the list
// holding the old name, unless a rename finds the new name already in the
// list, which means the entry's own part was done. 0: nothing to change.
std::uint32_t pendingEntry(const RefList& list, dbf::Table& t, const PendingCascade& pending)
{
    const int nameField = t.fieldIndex(list.nameField.toStdString());
    const std::string oldKey = matchKey(pending.oldName, list.nameWidth);
    // The && chain jumps to the journalled record only when its number is within the table, and
    // keeps it only while it is still an entry of the list holding the old name.
    if (pending.entry <= t.lastRec() && t.goTo(pending.entry).ok() && isEntryOf(list, t)
        && matchKey(t.text(nameField), list.nameWidth) == oldKey)
        return pending.entry;
    const std::vector<std::uint32_t> holders = matchingEntries(list, pending.oldName);
    if (holders.size() != 1)
        return 0;
    // A rename that changes only what matchKey ignores has equal old and new keys, so finding the
    // new name then does not mean the entry was already renamed.
    if (!pending.remove && matchKey(pending.newName, list.nameWidth) != oldKey
        && !matchingEntries(list, pending.newName).empty())
        return 0;
    return holders.front();
}

// The list entry's own part of a change: renamed or deleted when it still
// is the entry of the list holding the old name.
dbf::Status applyToEntry(const RefList& list, const PendingCascade& pending)
{
    // An entry number of 0, which also comes from a journal whose record line is missing or not a
    // number, skips the entry's own part.
    if (pending.entry == 0)
        return {};
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t)
        return dbf::Status::notFound("the table " + list.alias.toStdString() + " is not open");
    const std::uint32_t entry = pendingEntry(list, *t, pending);
    if (entry == 0)
        return {};
    if (dbf::Status s = t->goTo(entry); !s.ok())
        return s;
    const int nameField = t->fieldIndex(list.nameField.toStdString());
    // A delete removes the record; a rename writes the new name converted to ANSI. The commit runs
    // only when that write succeeded.
    dbf::Status s = pending.remove ? t->deleteRecord() : t->putText(nameField, kit::toAnsi(pending.newName));
    if (s.ok())
        s = t->commit();
    return s;
}

// The entry's change and the cascade, the journal already written.
dbf::Status runPending(const RefList& list, const PendingCascade& pending, bool cascade)
{
    // failure keeps its default, successful status unless a step fails; the first failing step
    // ends the work inside the wait message.
    dbf::Status failure;
    kit::MSGRUN(waitText(list, pending.remove), waitTitle(list, pending.remove), [&] {
        // A delete blanks the citing fields first and deletes the entry last,
        // so a half-done delete still shows the entry; a rename writes the
        // entry first.
        if (!pending.remove) {
            failure = applyToEntry(list, pending);
            if (!failure.ok())
                return;
        }
        if (cascade) {
            dbf::Result<std::uint64_t> done = applyCascade(list, pending.oldName, pending.newName, pending.remove);
            if (!done.ok()) {
                failure = done.status();
                return;
            }
        }
        // Delete only: the entry goes after its citing fields have been blanked.
        if (pending.remove)
            failure = applyToEntry(list, pending);
    });
    return failure;
}

// Tells the cache, when there is one, that the list's data changed.
void markStale(const RefList& list)
{
    if (TAGet* cache = OAGET())
        cache->markChanged({ list.cacheKey });
}

// A record of another list (another kind or role) is never renamed or
// deleted through this one: its cascade would reach the wrong fields.
// The table of `list` standing on its entry `recno`; null, reported as a
// failure of `role`, when the table is not open, the record is missing or it
// is not an entry of the list.
dbf::Table* onEntry(const RefList& list, std::uint32_t recno, const QString& role)
{
    dbf::Table* t = data::workAreas().find(list.alias.toStdString());
    if (!t) {
        kit::reportUnexpected(list.prefix + role, u"La tabla "_s + list.alias + u" no está abierta."_s);
        return nullptr;
    }
    // A goTo that succeeds but lands at end of file is reported as a missing record.
    if (dbf::Status s = t->goTo(recno); !s.ok() || t->eof()) {
        reportFailure("goTo", s.ok() ? dbf::Status::notFound("no record " + std::to_string(recno)) : s);
        return nullptr;
    }
    if (!isEntryOf(list, *t)) {
        kit::reportUnexpected(list.prefix + role,
            u"El registro "_s + QString::number(recno) + u" de "_s + list.alias + u" no es de la lista "_s + list.module
                + u' ' + QString(list.kind) + u'.');
        return nullptr;
    }
    return t;
}

// A change whose citing items sit in a table the window could not open for
// writing is refused before anything is written, saying which table and
// why; the rest of the window goes on working.
bool citingTablesWritable(const RefList& list, bool remove)
{
    // Rename-only fields are skipped for a delete, just as applyCascade skips them, so exactly the
    // fields the change would write are checked.
    for (const CitingField& citing : list.citing) {
        if (remove && citing.renameOnly)
            continue;
        const dbf::Table* t = data::workAreas().find(citing.alias.toStdString());
        // An open table that is writable passes; one that is not open or is read-only refuses the
        // whole change.
        if (t && !t->readOnly())
            continue;
        const data::TableDef* def = data::tableByAlias(citing.alias.toStdString());
        const QString file = def ? QString::fromStdString(def->dbfName()) : citing.alias;
        // The reason given is the table's known problem first; otherwise, for an open table, its
        // damage as corruption or a plain I/O error; otherwise the message for a missing file.
        QString problem = tableProblem(citing.alias);
        if (problem.isEmpty())
            problem = t ? readOnlyRefusal(QString::fromStdString(t->path().filename().string()),
                          t->damage().empty() ? dbf::Status::ioError({}) : dbf::Status::corruption(t->damage()))
                        : missingFileMessage();
        MSGSTOP((remove ? u"No se puede borrar: "_s : u"No se puede cambiar el nombre: "_s)
            + u"las fichas que lo citan en \u201c"_s + file
            + u"\u201d también habría que cambiarlas, y ese fichero no se puede modificar ahora. No se ha cambiado "
              u"nada.\r\n\r\n"_s
            + problem);
        // Stops at the first table that cannot be written, so only one message is shown.
        return false;
    }
    return true;
}

// Percent-encoding the UTF-8 bytes keeps '=' and line breaks in names from splitting a journal
// line; decode reverses it.
QString encode(const QString& value) { return QString::fromLatin1(value.toUtf8().toPercentEncoding()); }
QString decode(const QString& value) { return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1())); }

} // namespace

std::filesystem::path journalPath() { return data::dataFolder() / kJournalName; }

// Writes a temporary file, fsyncs it, renames it over the target and fsyncs the folder, so after a
// crash the target holds either its old contents or all of the new bytes. On any failure the
// temporary file is removed.
dbf::Status writeFileDurably(const std::filesystem::path& path, const QByteArray& bytes)
{
    const std::filesystem::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return dbf::Status::fromErrno("open", temp.string(), errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked; the loop goes on from where it stopped, and it
        // retries calls interrupted by a signal.
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return dbf::Status::fromErrno("write", temp.string(), err);
        }
        written += n;
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return dbf::Status::fromErrno("fsync", temp.string(), err);
    }
    ::close(fd);
    // rename replaces an existing target in a single step.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return dbf::Status::fromErrno("rename", path.string(), err);
    }
    return syncFolder(path.parent_path());
}

// A missing file gives an empty optional rather than an error; any other failure to open or read
// fails. The file is read whole, 4096 bytes at a time.
dbf::Result<std::optional<QByteArray>> readSmallFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<QByteArray>();
        return dbf::Status::fromErrno("open", path.string(), errno);
    }
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return dbf::Status::fromErrno("read", path.string(), err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return std::optional<QByteArray>(std::move(bytes));
}

// A file that is already gone counts as removed, so clearing the journal twice does no harm.
dbf::Status removeFileDurably(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT)
            return {};
        return dbf::Status::fromErrno("unlink", path.string(), errno);
    }
    return syncFolder(path.parent_path());
}

// The journal is the magic line followed by key=value lines. The kind is empty when the list has
// none, the action is borrar or renombrar, and names are percent-encoded. Without a data folder
// nothing is written and the call fails.
dbf::Status writeJournal(const PendingCascade& p)
{
    QString text = QString::fromLatin1(kJournalMagic) + u'\n';
    text += u"lista="_s + encode(p.alias) + u'\n';
    text += u"tipo="_s + (p.kind.isNull() ? QString() : encode(QString(p.kind))) + u'\n';
    text += u"accion="_s + (p.remove ? u"borrar"_s : u"renombrar"_s) + u'\n';
    text += u"registro="_s + QString::number(p.entry) + u'\n';
    text += u"anterior="_s + encode(p.oldName) + u'\n';
    text += u"nuevo="_s + encode(p.newName) + u'\n';
    if (data::dataFolder().empty())
        return dbf::Status::invalidArgument("no data folder for the cascade journal");
    return writeFileDurably(journalPath(), text.toUtf8());
}

// Without a data folder or a journal file there is nothing pending. A file with the wrong first
// line, or one lacking the list, kind, action or old name, is corrupt. Unknown keys are ignored,
// and a key given twice keeps its last value.
dbf::Result<std::optional<PendingCascade>> readJournal()
{
    if (data::dataFolder().empty())
        return std::optional<PendingCascade>(); // no folder, nothing pending in it
    const std::filesystem::path path = journalPath();
    dbf::Result<std::optional<QByteArray>> file = readSmallFile(path);
    if (!file.ok())
        return file.status();
    if (!file->has_value())
        return std::optional<PendingCascade>();
    const QByteArray& bytes = **file;

    const auto fields = journalFields(bytes, kJournalMagic);
    if (!fields)
        return dbf::Status::corruption("not a cascade journal: " + path.string());
    PendingCascade p;
    bool haveList = false, haveKind = false, haveAction = false, haveOld = false;
    for (const auto& [key, value] : *fields) {
        if (key == u"lista"_s) {
            p.alias = decode(value);
            haveList = true;
        } else if (key == u"tipo"_s) {
            // Empty for a table holding one list.
            const QString kind = decode(value);
            // Only the first character of the decoded kind is kept.
            p.kind = kind.isEmpty() ? QChar() : kind[0];
            haveKind = true;
        } else if (key == u"accion"_s) {
            // Any action other than borrar or renombrar leaves haveAction false; accion=mover, for
            // example, makes the journal incomplete.
            p.remove = value == u"borrar"_s;
            haveAction = p.remove || value == u"renombrar"_s;
        } else if (key == u"registro"_s) {
            // A value that is not a number reads as 0, which skips the entry's own part.
            p.entry = value.toUInt();
        } else if (key == u"anterior"_s) {
            p.oldName = decode(value);
            haveOld = true;
        } else if (key == u"nuevo"_s) {
            p.newName = decode(value);
        }
    }
    if (!haveList || !haveKind || !haveAction || !haveOld)
        return dbf::Status::corruption("incomplete cascade journal: " + path.string());
    return std::optional<PendingCascade>(std::move(p));
}

dbf::Status clearJournal()
{
    if (data::dataFolder().empty())
        return {};
    return removeFileDurably(journalPath());
}

// Runs the same search as the cascade without changing anything; a name that matches as empty
// cites no records.
dbf::Result<std::vector<std::uint32_t>> citingRecordsOf(const CitingField& citing, const QString& name)
{
    const dbf::Result<CitingPlace> place = citingPlace(citing);
    if (!place.ok())
        return place.status();
    const std::string target = matchKey(kit::toAnsi(name), place->width);
    if (target.empty())
        return std::vector<std::uint32_t> {};
    KeepPosition keep(*place->t);
    return citingRecords(*place->t, place->fi, place->width, citing, target);
}

dbf::Result<std::uint64_t> applyCascade(
    const RefList& list, const QString& oldName, const QString& newName, bool remove)
{
    const std::string oldAnsi = kit::toAnsi(oldName);
    const std::string newAnsi = kit::toAnsi(newName);
    if (matchKey(oldAnsi, 0).empty())
        return std::uint64_t { 0 }; // never rewrite every empty field
    std::uint64_t changed = 0;
    // Fields are handled in the list's order. On the first failure it stops, and earlier tables
    // keep their changes; the journal replays them, and the recheck in cascadeOne skips records
    // already done.
    for (const CitingField& citing : list.citing) {
        if (remove && citing.renameOnly)
            continue;
        dbf::Result<std::uint64_t> done = cascadeOne(citing, oldAnsi, newAnsi, remove);
        // The error names the alias and field that failed.
        if (!done.ok())
            return done.status().withContext(citing.alias.toStdString() + "." + citing.field.toStdString());
        changed += *done;
    }
    return changed;
}

bool renameEntry(const RefList& list, std::uint32_t recno, const QString& newName)
{
    dbf::Table* t = onEntry(list, recno, u"R"_s);
    if (!t)
        return false;
    const int order = t->orderNumber();
    const int nameField = t->fieldIndex(list.nameField.toStdString());
    const std::string storedAnsi(t->text(nameField));
    const QString oldName = kit::fromAnsi(storedAnsi);
    std::string newPadded = kit::toAnsi(newName);
    // Padded to the list's width so it compares byte for byte with the stored text.
    newPadded.resize(static_cast<size_t>(list.nameWidth), ' ');
    // With cascadeOnlyWhenUsed, the cascade depends on the counter field being positive. Otherwise
    // it depends on the padded new name differing from the stored one: stored "ANA  " and new
    // "ANA" at width 5 are equal, so only the entry is written, with no journal.
    const bool cascade
        = list.cascadeOnlyWhenUsed ? t->number(list.counterField.toStdString()) > 0 : storedAnsi != newPadded;

    bool ok = true;
    if (!cascade) {
        dbf::Status s = t->putText(nameField, newPadded);
        if (s.ok())
            s = t->commit();
        reportFailure("commit", s);
        ok = s.ok();
    } else {
        if (!citingTablesWritable(list, false))
            return false;
        // The journal is written before any table is touched; if that fails, nothing has changed.
        PendingCascade pending { list.alias, list.kind, false, recno, oldName, newName };
        if (dbf::Status s = writeJournal(pending); !s.ok()) {
            reportFailure("writeJournal", s); // nothing was changed
            return false;
        }
        const dbf::Status s = runPending(list, pending, true);
        reportFailure((list.prefix + u"R"_s).toLatin1().constData(), s);
        // The journal is cleared only after a successful run; a failed run leaves it for
        // finishPendingCascade. A failure to clear also makes the result false.
        ok = s.ok() && [] {
            const dbf::Status cleared = clearJournal();
            reportFailure("clearJournal", cleared);
            return cleared.ok();
        }();
    }
    // The original order and record are restored whatever happened; their failures are reported
    // but do not change the result.
    reportFailure("selectOrder", t->selectOrder(order));
    reportFailure("goTo", t->goTo(recno));
    markStale(list);
    return ok;
}

bool deleteEntry(const RefList& list, std::uint32_t recno)
{
    dbf::Table* t = onEntry(list, recno, u"DELR"_s);
    if (!t)
        return false;
    const int order = t->orderNumber();
    // The old name is read before anything is written, and a delete always goes through the
    // journal and the cascade.
    const QString oldName = kit::fromAnsi(t->text(list.nameField.toStdString()));
    if (!citingTablesWritable(list, true))
        return false;
    PendingCascade pending { list.alias, list.kind, true, recno, oldName, {} };
    if (dbf::Status s = writeJournal(pending); !s.ok()) {
        reportFailure("writeJournal", s);
        return false;
    }
    const dbf::Status s = runPending(list, pending, true);
    reportFailure((list.prefix + u"DELR"_s).toLatin1().constData(), s);
    bool ok = s.ok();
    if (ok) {
        const dbf::Status cleared = clearJournal();
        reportFailure("clearJournal", cleared);
        ok = cleared.ok();
    }
    reportFailure("selectOrder", t->selectOrder(order));
    reportFailure("goTo", t->goTo(recno));
    markStale(list);
    return ok;
}

// Replays a journal left by a change that did not finish. It returns true when nothing is pending.
// An unknown list or a failed run keeps the journal for a later try; it is cleared only after
// success.
bool finishPendingCascade()
{
    dbf::Result<std::optional<PendingCascade>> read = readJournal();
    if (!read.ok()) {
        reportFailure("readJournal", read.status());
        return false;
    }
    if (!read->has_value())
        return true;
    const PendingCascade& pending = **read;
    const RefList* list = findRefList(pending.alias, pending.kind);
    if (!list) {
        kit::reportUnexpected(
            u"finishPendingCascade"_s, u"Lista desconocida en "_s + QString::fromStdString(journalPath().string()));
        return false;
    }
    const dbf::Status s = runPending(*list, pending, true);
    if (!s.ok()) {
        reportFailure("finishPendingCascade", s);
        return false;
    }
    markStale(*list);
    const dbf::Status cleared = clearJournal();
    reportFailure("clearJournal", cleared);
    return cleared.ok();
}

// Empty when there is no journal or it cannot be read. Names are trimmed, and the list's label is
// added when the list is known.
QString pendingDescription()
{
    dbf::Result<std::optional<PendingCascade>> read = readJournal();
    if (!read.ok() || !read->has_value())
        return {};
    const PendingCascade& p = **read;
    const RefList* list = findRefList(p.alias, p.kind);
    const QString where = list ? u" en "_s + list->label : QString();
    if (p.remove)
        return u"se ha terminado de borrar \u201c"_s + p.oldName.trimmed() + u"\u201d"_s + where
            + u" y de quitarlo de las fichas que lo citaban"_s;
    return u"se ha terminado de cambiar el nombre \u201c"_s + p.oldName.trimmed() + u"\u201d por \u201c"_s
        + p.newName.trimmed() + u"\u201d"_s + where + u" y en las fichas que lo citan"_s;
}

std::optional<std::vector<std::pair<QString, QString>>> journalFields(const QByteArray& bytes, const char* magic)
{
    // Empty lines are dropped, and the first remaining line must equal the magic. Each later line
    // is split at its first '=', so "anterior=a=b" gives key "anterior" and value "a=b"; lines
    // with no '=' are ignored.
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines[0] != QString::fromLatin1(magic))
        return std::nullopt;
    std::vector<std::pair<QString, QString>> fields;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (const qsizetype eq = lines[i].indexOf(u'='); eq >= 0)
            fields.emplace_back(lines[i].left(eq), lines[i].mid(eq + 1));
    return fields;
}

bool journalWaits(const std::filesystem::path& path)
{
    if (data::dataFolder().empty())
        return false;
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // An error while checking counts as pending, so a folder that cannot be checked is never taken
    // as clear. Without a data folder nothing is pending.
    return exists || error;
}

bool cascadePending() { return journalWaits(journalPath()); }

namespace {

// A registry of further repairs that lives for the whole program and is created on first use;
// entries keep their order of registration.
std::vector<std::pair<QString, PendingRepair>>& otherRepairs()
{
    static std::vector<std::pair<QString, PendingRepair>> repairs;
    return repairs;
}

bool anythingPending()
{
    // The cascade journal is checked first, then each repair that has a pending callback.
    if (cascadePending())
        return true;
    for (const auto& [name, repair] : otherRepairs())
        if (repair.pending && repair.pending())
            return true;
    return false;
}

// Every pending change is tried, whichever failed before it.
bool finishEverything()
{
    bool ok = finishPendingCascade();
    for (const auto& [name, repair] : otherRepairs())
        if (repair.finish && repair.pending && repair.pending())
            ok = repair.finish() && ok;
    return ok;
}

QString everythingDescribed()
{
    QStringList parts;
    if (const QString own = pendingDescription(); !own.isEmpty())
        parts << own;
    for (const auto& [name, repair] : otherRepairs())
        if (repair.describe)
            if (const QString text = repair.describe(); !text.isEmpty())
                parts << text;
    // Descriptions are joined with ";\r\n- " between them.
    return parts.join(u";\r\n- "_s);
}

} // namespace

// Registering a name again replaces its callbacks and keeps its place; a new name is appended.
void addPendingRepair(const QString& name, PendingRepair repair)
{
    auto& repairs = otherRepairs();
    for (auto& [known, existing] : repairs)
        if (known == name) {
            existing = std::move(repair);
            return;
        }
    repairs.emplace_back(name, std::move(repair));
}

// Exposes checking, finishing and describing every pending change as three entries; the arguments
// passed to them are ignored.
void registerReferenceEntries()
{
    defineEntry(u"REFPENDIENTE"_s, [](const QVariantList&) { return QVariant(anythingPending()); });
    defineEntry(u"REFCASCADAS"_s, [](const QVariantList&) { return QVariant(finishEverything()); });
    defineEntry(u"REFPENDIENTETEXTO"_s, [](const QVariantList&) { return QVariant(everythingDescribed()); });
}

} // namespace reference
