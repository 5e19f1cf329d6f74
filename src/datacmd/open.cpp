#include "datacmd/open.h"

#include "data/schema.h"
#include "data/structure.h"
#include "datacmd/areas.h"
#include "datacmd/causes.h"
#include "platform/dbf/fileio.h"
#include "platform/dbf/table.h"
#include "shell/msgbox.h"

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
    const QString text = t.damage().empty() ? countFindingMessage(file, t.countFinding()) : damagedTableMessage(file);
    if (text.isEmpty())
        return;
    static std::set<std::filesystem::path> warned;
    if (!warned.insert(t.path()).second)
        return;
    MSGALERT(text);
}

bool openTable(const QString& name, const QString& alias, bool withIndex)
{
    const std::filesystem::path folder = data::dataFolder();
    const std::string base = name.toLower().toStdString();
    // A table of ours with memo fields cannot be read without its memo file:
    // that is a missing file too, which the rebuild before a re-index mends.
    const data::TableDef* def = data::tableByName(base);
    const bool memoMissing = def && def->hasMemo() && !fileThere(folder, def->fptName());
    if (!fileThere(folder, base + ".dbf") || (withIndex && !fileThere(folder, base + ".cdx")) || memoMissing) {
        MSGSTOP(missingFileMessage());
        return false;
    }
    dbf::OpenOptions options;
    options.deletedHidden = data::engineSettings().deletedHidden;
    const dbf::Status s = data::workAreas().open(folder, base, alias.toStdString(), options);
    if (s.code() == dbf::Status::Code::notFound) {
        MSGSTOP(missingFileMessage());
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
            MSGSTOP(leftOpenIndexMessage(
                QString::fromStdString(base + ".dbf"), QString::fromStdString(base + ".cdx"), finding));
        else
            MSGSTOP(openErrorMessage(QString::fromStdString(base + (indexAtFault ? ".cdx" : ".dbf")), s, indexAtFault));
        DBCLOSEALL();
        return false;
    }
    if (const dbf::Table* t = data::workAreas().current())
        warnOnce(*t);
    return true;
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

bool DB_OPEN(const QString& name, const QString& alias) { return openTable(name, alias, true); }

bool DB_OPENNOINDEX(const QString& name, const QString& alias) { return openTable(name, alias, false); }

bool DB_OPENALL()
{
    if (data::workAreas().count() == 0)
        (void)data::recoverDataFolder(data::dataFolder());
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

void DB_PACK()
{
    dbf::Table* table = data::workAreas().current();
    if (!table)
        return;
    const dbf::Status s = table->pack();
    if (!s.ok())
        reportEngineFailure(QStringLiteral("DB_PACK"), s);
}
