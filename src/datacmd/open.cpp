#include "datacmd/open.h"

#include "data/schema.h"
#include "data/structure.h"
#include "datacmd/areas.h"
#include "datacmd/renumber.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "platform/zip/archive.h"
#include "shell/causes.h"
#include "shell/msgbox.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

bool fileThere(const std::filesystem::path& folder, const std::string& name)
{
    return dbf::findFileNoCase(folder, name).ok();
}

// A table whose file did not agree with its header opens all the same: a
// damaged one for reading only; one with records past the header's count,
// or whose last append a crash cut short, with the whole records it holds.
// The user hears of it once per file while the program runs, not on every
// window that opens the tables.
void warnOnce(const dbf::Table& t)
{
    const QString file = QString::fromStdString(t.path().filename().string());
    const QString text = t.damage().empty() ? countFindingMessage(file, t.countFinding())
                                            : damagedTableMessage(file, t.index() == nullptr);
    if (text.isEmpty())
        return;
    static std::set<std::filesystem::path> warned;
    if (!warned.insert(t.path()).second)
        return;
    MSGALERT(text);
}

// A damaged table whose file holds fewer whole records than its header
// counts (cut short, or a count raised by another program).
bool missesRecords(const dbf::Table& t)
{
    const dbf::DbfFile::CountFinding& f = t.countFinding();
    return !t.damage().empty() && f.wholeRecords < f.headerCount;
}

// Says a failure in a stop box, or, with `problem`, keeps its text there
// for the command that will need the table.
void sayFailure(const QString& text, QString* problem)
{
    if (problem)
        *problem = text;
    else
        MSGSTOP(text);
}

// With `cause`, a failure is kept there rather than said (its text then goes
// to `problem`, when given).
bool openTable(
    const QString& name, const QString& alias, bool withIndex, QString* problem = nullptr, dbf::Status* cause = nullptr)
{
    QString kept;
    if (cause && !problem)
        problem = &kept;
    const std::filesystem::path folder = data::dataFolder();
    const std::string base = name.toLower().toStdString();
    // A table of ours with memo fields cannot be read without its memo file:
    // that is a missing file too, which the rebuild before a re-index mends.
    const data::TableDef* def = data::tableByName(base);
    const bool memoMissing = def && def->hasMemo() && !fileThere(folder, def->fptName());
    if (!fileThere(folder, base + ".dbf") || (withIndex && !fileThere(folder, base + ".cdx")) || memoMissing) {
        if (cause)
            *cause = dbf::Status::notFound("missing file of " + base);
        sayFailure(missingFileMessage(), problem);
        return false;
    }
    dbf::OpenOptions options;
    options.deletedHidden = data::engineSettings().deletedHidden;
    const dbf::Status s = data::workAreas().open(folder, base, alias.toStdString(), options);
    if (cause && !s.ok())
        *cause = s;
    if (s.code() == dbf::Status::Code::notFound) {
        sayFailure(missingFileMessage(), problem);
        return false;
    }
    if (!s.ok()) {
        // When the table opens without its index, the index is what failed
        // (damaged, or left half-changed by a crash): a re-index mends it.
        // An index whose table holds records past its header's count is
        // refused too (it may lack their keys): that is said as such.
        bool indexAtFault = false;
        dbf::DbfFile::CountFinding finding;
        if (s.code() == dbf::Status::Code::corruption) {
            dbf::OpenOptions plain = options;
            plain.access = dbf::Access::readOnly;
            plain.noIndex = true;
            const auto table = dbf::findFileNoCase(folder, base + ".dbf");
            if (table.ok() && fileThere(folder, base + ".cdx")) {
                const auto probe = dbf::Table::open(*table, plain);
                indexAtFault = probe.ok();
                if (probe.ok())
                    finding = (*probe)->countFinding();
            }
        }
        if (indexAtFault && finding.wholeRecords > finding.headerCount)
            sayFailure(leftOpenIndexMessage(
                           QString::fromStdString(base + ".dbf"), QString::fromStdString(base + ".cdx"), finding),
                problem);
        else
            sayFailure(
                openErrorMessage(QString::fromStdString(base + (indexAtFault ? ".cdx" : ".dbf")), s, indexAtFault),
                problem);
        if (!problem)
            DBCLOSEALL();
        return false;
    }
    if (const dbf::Table* t = data::workAreas().current(); t && t->index() && missesRecords(*t)) {
        // Its index still holds the keys of the records the file lost, which
        // lead nowhere: the whole records are read in the order they were
        // saved in, for reading only.
        const std::string opened = data::workAreas().currentAlias();
        // Just opened and not written: closing it has nothing to lose.
        (void)data::workAreas().close(opened);
        options.noIndex = true;
        options.access = dbf::Access::readOnly;
        if (const dbf::Status again = data::workAreas().open(folder, base, alias.toStdString(), options); !again.ok()) {
            if (cause)
                *cause = again;
            sayFailure(openErrorMessage(QString::fromStdString(base + ".dbf"), again), problem);
            if (!problem)
                DBCLOSEALL();
            return false;
        }
    }
    if (const dbf::Table* t = data::workAreas().current())
        warnOnce(*t);
    return true;
}

// What went wrong with the tables a window opened without, by alias.
std::map<QString, QString>& tableProblems()
{
    static std::map<QString, QString> problems;
    return problems;
}

// A table a window can do without, opened for reading only when the open
// for writing failed: with its index, or without it when that is what fails.
bool openForReading(const QString& name, const QString& alias)
{
    const std::filesystem::path folder = data::dataFolder();
    dbf::OpenOptions options;
    options.deletedHidden = data::engineSettings().deletedHidden;
    options.access = dbf::Access::readOnly;
    const std::string base = name.toLower().toStdString();
    if (data::workAreas().open(folder, base, alias.toStdString(), options).ok())
        return true;
    options.noIndex = true;
    return data::workAreas().open(folder, base, alias.toStdString(), options).ok();
}

} // namespace

QString missingFileMessage()
{
    return QStringLiteral("Uno de los archivos que se intentaba abrir no se ha encontrado.\r\n\r\n"
                          "Por favor reindexe los ficheros del programa.");
}

QString openErrorMessage(const QString& file, const dbf::Status& error, bool indexAtFault)
{
    if (indexAtFault)
        return QStringLiteral("No se ha podido abrir el fichero de índices \"") + file
            + QStringLiteral("\": está dañado o quedó a medio modificar.\r\n\r\n"
                             "Regenere los índices (Utilidades, Reindexar).");
    return QStringLiteral("No se ha podido abrir el fichero \"") + file + QStringLiteral("\": ") + failureCause(error)
        + QStringLiteral(".\r\n\r\n") + failureRemedy(error);
}

namespace {

// Before the first table opens: a restore, a structure rebuild or a
// renumbering that a crash cut short is undone or finished, so that no
// mixture of old and new tables is ever opened. False (said) when a decided
// renumbering, the undo of a restore or the switch of a rebuilt table
// cannot be finished: then nothing may open.
bool recoverFolder()
{
    // A restore whose undo the disk refused left files of two backups: none
    // opens until the old ones are back.
    std::string kept;
    if (kzip::removeRestoreLeftovers(data::dataFolder(), &kept) == kzip::Undo::unfinished) {
        MSGSTOP(QStringLiteral("No se pueden abrir los ficheros de datos: la carpeta \"")
            + QString::fromStdString(data::dataFolder().string())
            + QStringLiteral("\" tiene ficheros de una copia de seguridad mezclados con los que había antes, porque el "
                             "disco no ha permitido volver a ponerlos. Los que había antes se conservan en su carpeta "
                             "\"")
            + QString::fromStdString(kept)
            + QStringLiteral("\" y se volverán a poner la próxima vez que se abran los ficheros. Libere espacio en ese "
                             "disco o corrija su fallo."));
        return false;
    }
    if (const auto [table, error] = data::recoverDataFolder(data::dataFolder()); !error.ok()) {
        // The table's files are neither the old nor the new ones whole: none
        // opens until the switch is finished (the next opening tries again).
        MSGSTOP(QStringLiteral("No se ha podido terminar de poner en su sitio el fichero \"")
            + (table ? QString::fromStdString(table->dbfName()) : QString())
            + QStringLiteral("\", que una actualización de los ficheros dejó a medias: ") + failureCause(error)
            + QStringLiteral(".\r\nMientras no se termine no se abrirá ningún fichero, para no mezclar su versión "
                             "antigua y la nueva.\r\n\r\n")
            + failureRemedy(error));
        return false;
    }
    return settleRenumbering(SettleFor::opening);
}

} // namespace

bool DB_OPEN(const QString& name, const QString& alias) { return openTable(name, alias, true); }

bool DB_OPENNOINDEX(const QString& name, const QString& alias) { return openTable(name, alias, false); }

bool openNoIndexQuietly(const QString& name, const QString& alias, dbf::Status& cause)
{
    return openTable(name, alias, false, nullptr, &cause);
}

bool DB_OPENALL()
{
    if (data::workAreas().count() == 0 && !recoverFolder())
        return false;
    for (const data::OpenStep& step : data::openAllSteps()) {
        const QString name = QString::fromLatin1(step.name.data(), qsizetype(step.name.size()));
        const QString alias = QString::fromLatin1(step.alias.data(), qsizetype(step.alias.size()));
        if (!(step.withIndex ? DB_OPEN(name, alias) : DB_OPENNOINDEX(name, alias))) {
            DBCLOSEALL();
            return false;
        }
    }
    return true;
}

namespace {

bool openStep(const data::OpenStep& step)
{
    const QString name = QString::fromLatin1(step.name.data(), qsizetype(step.name.size()));
    const QString alias = QString::fromLatin1(step.alias.data(), qsizetype(step.alias.size()));
    return step.withIndex ? DB_OPEN(name, alias) : DB_OPENNOINDEX(name, alias);
}

} // namespace

bool openAllBut(const std::vector<std::string>& later)
{
    for (const data::OpenStep& step : data::openAllSteps()) {
        if (std::find(later.begin(), later.end(), step.alias) != later.end())
            continue;
        if (!openStep(step)) {
            DBCLOSEALL();
            return false;
        }
    }
    return true;
}

bool openLater(std::string_view alias)
{
    for (const data::OpenStep& step : data::openAllSteps())
        if (step.alias == alias)
            return openStep(step);
    return false;
}

bool DB_OPENFORWINDOW(const QString& own)
{
    tableProblems().clear();
    if (data::workAreas().count() == 0 && !recoverFolder())
        return false;
    for (const data::OpenStep& step : data::openAllSteps()) {
        const QString name = QString::fromLatin1(step.name.data(), qsizetype(step.name.size()));
        const QString alias = QString::fromLatin1(step.alias.data(), qsizetype(step.alias.size()));
        if (alias.compare(own, Qt::CaseInsensitive) == 0) {
            if (!openTable(name, alias, step.withIndex)) {
                DBCLOSEALL();
                return false;
            }
            continue;
        }
        QString problem;
        if (openTable(name, alias, step.withIndex, &problem))
            continue;
        // Opened or not, the window goes on; the problem kept below is said by a command needing it.
        (void)openForReading(name, alias);
        tableProblems()[alias.toUpper()] = problem;
    }
    return data::workAreas().select(own.toUpper().toStdString()).ok();
}

QString tableProblem(const QString& alias)
{
    const auto it = tableProblems().find(alias.toUpper());
    return it == tableProblems().end() ? QString() : it->second;
}

void DB_PACK()
{
    dbf::Table* table = data::workAreas().current();
    if (!table)
        return;
    const dbf::Status s = table->pack();
    if (!s.ok())
        reportEngineFailure(QStringLiteral("DB_PACK"), s);
}
