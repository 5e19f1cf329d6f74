#include "datacmd/open.h"

#include "datacmd/areas.h"
#include "data/schema.h"
#include "data/structure.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/errorlog.h"
#include "shell/msgbox.h"

namespace {

bool fileThere(const std::filesystem::path& folder, const std::string& name)
{
    return dbf::findFileNoCase(folder, name).ok();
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
        MSGSTOP(openErrorMessage());
        DBCLOSEALL();
        return false;
    }
    return true;
}

} // namespace

QString missingFileMessage()
{
    return QStringLiteral("Uno de los archivos que se intentaba abrir no se ha encontrado.\r\n\r\n"
                          "Por favor reindexe los ficheros del programa.");
}

QString openErrorMessage()
{
    return QStringLiteral("Ha sucedido un error al abrir un fichero.\r\nPor favor reinicie el programa.");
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
        kit::reportUnexpected(QStringLiteral("DB_PACK"), QString::fromStdString(s.toString()));
}
