#include "datacmd/importprep.h"

#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/rebuild.h"
#include "datacmd/reindex.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"

#include <QLabel>
#include <QStringList>
#include <QVariantMap>

namespace {

// Makes a folder the data folder while it lives; then the one before.
class DataFolderFor {
public:
    explicit DataFolderFor(const std::filesystem::path& folder)
        : before_(data::dataFolder())
    {
        // The data folder followed the application object's unless a tool or
        // a test had set one: it does so again.
        const TApplication* app = OAPP();
        followsApp_ = app && !app->cDbfPath.isEmpty() && data::toPath(app->cDbfPath) == before_;
        DBCLOSEALL();
        data::setDataFolder(folder);
    }
    ~DataFolderFor()
    {
        DBCLOSEALL();
        data::setDataFolder(followsApp_ ? std::filesystem::path() : before_);
    }
    DataFolderFor(const DataFolderFor&) = delete;
    DataFolderFor& operator=(const DataFolderFor&) = delete;

private:
    std::filesystem::path before_;
    bool followsApp_ = false;
};

QString languageCode()
{
    const TApplication* app = OAPP();
    return app && !app->cLanguage.isEmpty() ? app->cLanguage : QStringLiteral("ES");
}

// The old table's file that failed, with the table's label: its memo file
// where the engine's text names that, else the table.
QString tableName(const data::TableDef& table, const dbf::Status& error)
{
    const QString dbfName = QString::fromStdString(table.dbfName());
    const QString named = failedFileName(error);
    const QString base = dbfName.left(dbfName.lastIndexOf(u'.') + 1);
    const bool memo = named.startsWith(base, Qt::CaseInsensitive)
        && (named.endsWith(QStringLiteral(".fpt"), Qt::CaseInsensitive)
            || named.endsWith(QStringLiteral(".dbt"), Qt::CaseInsensitive));
    QString text = u'"' + (memo ? named.toLower() : dbfName) + u'"';
    if (table.label)
        text += QStringLiteral(" (") + QString::fromUtf16(table.label) + u')';
    return text;
}

// Why an old table could not be taken in. The rebuild only reads it, so a
// format the engine reads but does not write is no obstacle here: a format
// it does not know is one it cannot read at all (random bytes, another
// program's file), and the engine's own cause, which speaks of a table that
// can be read, would not be true.
QString oldTableCause(const dbf::Status& error)
{
    if (error.code() == dbf::Status::Code::notSupported)
        return QStringLiteral("no es una tabla que el programa sepa leer, o está dañado");
    return failureCause(error);
}

} // namespace

ImportCheck UT_PREPARARIMPORTACION(const QString& folder)
{
    ImportCheck check;
    const DataFolderFor staged(data::toPath(folder));

    kit::ProgressDialog dialog(kit::languageTemplate(QStringLiteral("UT_INDEXAR"), languageCode()));
    if (!dialog.isValid())
        return check; // the kit has said the template is missing
    dialog.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("BB_INDEX")));
    dialog.setText(99, QStringLiteral("Actualizando ficheros importados"));
    data::RebuildOutcome rebuilt;
    dialog.run([&] { rebuilt = UT_CREARDBF(&dialog, folder, dialog.control<QLabel>(10), dialog.meter(101)); });
    if (!rebuilt.ok()) {
        QStringList lines;
        for (const data::TableFailure& failure : rebuilt.failures)
            lines << QStringLiteral("No se ha podido leer el fichero ") + tableName(*failure.table, failure.error)
                    + QStringLiteral(" de la versión antigua: ") + oldTableCause(failure.error) + u'.';
        check.error = lines.join(QStringLiteral("\r\n"));
        return check;
    }
    if (!rebuilt.lostMemos.empty())
        check.warning = lostMemosMessage(rebuilt.lostMemos);

    // The re-index says its own failures.
    forgetRebuildFailures();
    check.ok = UT_INDEXAR(false);
    return check;
}

void registerImportPreparation()
{
    defineEntry(QStringLiteral("UT_PREPARARIMPORTACION"), [](const QVariantList& args) {
        const ImportCheck check = UT_PREPARARIMPORTACION(args.value(0).toString());
        return QVariant(QVariantMap { { QStringLiteral("ok"), check.ok }, { QStringLiteral("error"), check.error },
            { QStringLiteral("warning"), check.warning } });
    });
}
