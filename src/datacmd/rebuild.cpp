#include "datacmd/rebuild.h"

#include "datacmd/areas.h"
#include "datacmd/renumber.h"
#include "platform/dbf/fileio.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/language.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<const data::TableDef*>& failedTables()
{
    static std::vector<const data::TableDef*> tables;
    return tables;
}

QString tableName(const data::TableDef& table)
{
    QString text = u'"' + QString::fromStdString(table.dbfName()) + u'"';
    if (table.label)
        text += QStringLiteral(" (") + QString::fromUtf16(table.label) + u')';
    return text;
}

// The tables whose .dbf is there but whose memo file is not: the rebuild
// would carry them over with every memo empty.
std::vector<const data::TableDef*> memoFilesMissing(const std::filesystem::path& folder)
{
    std::vector<const data::TableDef*> found;
    for (const data::TableDef& table : data::tables())
        if (table.hasMemo() && dbf::findFileNoCase(folder, table.dbfName()).ok()
            && !dbf::findFileNoCase(folder, table.fptName()).ok())
            found.push_back(&table);
    return found;
}

// The tables whose .dbf is gone while their memo or index file is still
// there: they existed, and were lost or moved; the rebuild would make them
// again empty (their memo file with them). The exchange work table, made
// afresh whenever it is needed, is never one of them.
std::vector<const data::TableDef*> tablesMissing(const std::filesystem::path& folder)
{
    std::vector<const data::TableDef*> found;
    for (const data::TableDef& table : data::tables())
        if (table.label && !dbf::findFileNoCase(folder, table.dbfName()).ok()
            && ((table.hasMemo() && dbf::findFileNoCase(folder, table.fptName()).ok())
                || (table.hasIndex() && dbf::findFileNoCase(folder, table.cdxName()).ok())))
            found.push_back(&table);
    return found;
}

// A folder of its own, named by the date and time, in the program folder
// (in the data folder itself when there is no application object: the
// developer tools and tests).
QString asideFolder(const std::filesystem::path& dataFolder)
{
    const TApplication* app = OAPP();
    QString base = app && !app->cExePath.isEmpty() ? app->cExePath : data::fromPath(dataFolder);
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString folder = base + QStringLiteral("datos-anteriores-") + stamp;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + QStringLiteral("datos-anteriores-") + stamp + u'-' + QString::number(n);
    return folder;
}

// Copies every file of the data folder into `aside`, which is made. The
// first file that could not be copied, in words (QFile's own reason is
// English and goes to no box; the caller says what helps).
QString copyAside(const std::filesystem::path& dataFolder, const QString& aside)
{
    if (!QDir().mkpath(aside))
        return QStringLiteral("no se ha podido crear la carpeta \"") + aside + u'"';
    const QDir source(data::fromPath(dataFolder));
    for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile from(file.absoluteFilePath());
        if (!from.copy(aside + u'/' + file.fileName()))
            return QStringLiteral("no se ha podido copiar \"") + file.fileName() + QStringLiteral("\" en \"") + aside
                + u'"';
    }
    return {};
}

// The end of both questions: what a user who only moved the files does
// (the box's second button), and the question itself.
QString movedFilesAdvice(bool one)
{
    return QStringLiteral("\r\n\r\nSi solo ha movido o renombrado ")
        + (one ? QStringLiteral("el fichero, pulse Cancelar, vuelva a ponerlo")
               : QStringLiteral("los ficheros, pulse Cancelar, vuelva a ponerlos"))
        + QStringLiteral(" en la carpeta de datos y reinicie el programa; no se cambiará nada.\r\n\r\n"
                         "¿Desea actualizar ahora los ficheros de datos?");
}

QString memoLossQuestion(const std::vector<const data::TableDef*>& tables, const QString& aside)
{
    QStringList memos, owners;
    for (const data::TableDef* t : tables) {
        memos << u'"' + QString::fromStdString(t->fptName()) + u'"';
        owners << tableName(*t);
    }
    const bool one = tables.size() == 1;
    return (one ? QStringLiteral("Falta el fichero de notas ") : QStringLiteral("Faltan los ficheros de notas "))
        + memos.join(QStringLiteral(", ")) + QStringLiteral(" de ") + owners.join(QStringLiteral(", "))
        + QStringLiteral(".\r\n\r\nSi los ficheros de datos se actualizan ahora, se perderán las notas de ")
        + (one ? QStringLiteral("todas sus fichas") : QStringLiteral("todas las fichas de esas tablas"))
        + QStringLiteral(" y, en todos los ficheros, los registros marcados como borrados. Antes se guardará una "
                         "copia de los ficheros actuales en la carpeta \"")
        + aside + QStringLiteral("\".") + movedFilesAdvice(one);
}

QString tableLossQuestion(const std::vector<const data::TableDef*>& tables, const QString& aside)
{
    QStringList names;
    for (const data::TableDef* t : tables)
        names << tableName(*t);
    const bool one = tables.size() == 1;
    return (one ? QStringLiteral("Falta el fichero de datos ") : QStringLiteral("Faltan los ficheros de datos "))
        + names.join(QStringLiteral(", "))
        + QStringLiteral(", aunque sus ficheros de notas o de índices siguen en la carpeta de datos.")
        + QStringLiteral("\r\n\r\nSi los ficheros de datos se actualizan ahora, ")
        + (one ? QStringLiteral("esa tabla se creará de nuevo vacía, sin sus fichas ni sus notas,")
               : QStringLiteral("esas tablas se crearán de nuevo vacías, sin sus fichas ni sus notas,"))
        + QStringLiteral(" y en todos los ficheros se perderán los registros marcados como borrados. Antes se "
                         "guardará una copia de los ficheros actuales en la carpeta \"")
        + aside + QStringLiteral("\".") + movedFilesAdvice(one);
}

// Every table kept as it is: the re-index that follows leaves them alone.
void keepEveryTable()
{
    failedTables().clear();
    for (const data::TableDef& table : data::tables())
        failedTables().push_back(&table);
}

} // namespace

QString failedTablesLines(const std::vector<data::TableFailure>& failures)
{
    // One line per cause, in the order the causes were first met.
    std::vector<std::pair<QString, QStringList>> byCause;
    for (const data::TableFailure& f : failures) {
        const QString cause = failureCause(f.error);
        auto it = std::find_if(byCause.begin(), byCause.end(), [&](const auto& c) { return c.first == cause; });
        if (it == byCause.end())
            it = byCause.insert(byCause.end(), { cause, {} });
        it->second << tableName(*f.table);
    }
    QString lines;
    for (const auto& [cause, tables] : byCause)
        lines += u"- "_s + tables.join(u", "_s) + u": "_s + cause + u".\r\n"_s;
    return lines;
}

QString failedTablesRemedies(const std::vector<data::TableFailure>& failures)
{
    QStringList remedies;
    for (const data::TableFailure& f : failures)
        if (const QString remedy = failureRemedy(f.error); !remedies.contains(remedy))
            remedies << remedy;
    return remedies.join(u"\r\n"_s);
}

bool oneCause(const std::vector<data::TableFailure>& failures)
{
    return std::all_of(failures.begin(), failures.end(),
        [&](const data::TableFailure& f) { return failureCause(f.error) == failureCause(failures.front().error); });
}

QString rebuildFailuresMessage(const std::vector<data::TableFailure>& failures)
{
    const bool one = failures.size() == 1;
    const bool none = failures.size() >= data::tables().size();
    // Every table for one reason (another copy of the program holds them, the
    // folder cannot be written): that reason, without the list of them all.
    if (none && oneCause(failures))
        return u"No se ha podido actualizar ningún fichero de datos: "_s + failureCause(failures.front().error)
            + u".\r\nSus datos se conservan tal como estaban y sus índices no se regenerarán.\r\n\r\n"_s
            + failureRemedy(failures.front().error);
    return (one ? u"No se ha podido actualizar un fichero de datos:\r\n"_s
                : u"No se han podido actualizar "_s + QString::number(failures.size()) + u" ficheros de datos:\r\n"_s)
        + failedTablesLines(failures) + u"Sus datos se conservan tal como estaban y sus índices no se regenerarán. "_s
        + (none ? u"No se ha actualizado ningún fichero."_s : u"Los demás ficheros se han actualizado."_s)
        + u"\r\n\r\n"_s + failedTablesRemedies(failures);
}

QString lostMemosMessage(const std::vector<const data::TableDef*>& tables)
{
    QStringList names;
    for (const data::TableDef* t : tables)
        names << tableName(*t);
    return QStringLiteral("No se ha encontrado el fichero de notas de ") + names.join(QStringLiteral(", "))
        + QStringLiteral(".\r\nSe han conservado los demás datos, pero las notas de ")
        + (tables.size() == 1 ? QStringLiteral("esa tabla") : QStringLiteral("esas tablas"))
        + QStringLiteral(" han quedado vacías.");
}

data::RebuildOutcome UT_CREARDBF(kit::ProgressDialog* dialog, const QString& folder, QLabel* label, QProgressBar* meter)
{
    (void)dialog;
    (void)meter; // the rebuild names the tables; the bar is not advanced
    WaitCursor wait;
    return data::rebuildAll(data::toPath(folder), data::workAreas(), [label](const data::TableDef& table) {
        // The exchange work table is made silently.
        if (label && table.label)
            label->setText(QString::fromUtf16(table.label));
        kit::pumpEvents();
    });
}

bool lastRebuildFailed() { return !failedTables().empty(); }

const std::vector<const data::TableDef*>& lastRebuildFailures() { return failedTables(); }

void forgetRebuildFailures() { failedTables().clear(); }

bool UT_ACTUALIZAR()
{
    if (windowGuard(GuardRefusal::Silent))
        return false;
    // A renumbering cut short is settled first: the rebuild copies whatever
    // tables it finds, and must not copy a mixture of old and new codes.
    if (!settleRenumbering(SettleFor::rebuild)) {
        keepEveryTable();
        return false;
    }

    kit::ProgressDialog dialog(kit::languageTemplate(QStringLiteral("UT_INDEXAR"), languageCode()));
    if (!dialog.isValid())
        return false; // the kit has said the template is missing
    dialog.control<QLabel>(111)->setPixmap(kit::bitmap(QStringLiteral("BB_INDEX")));
    dialog.setText(99, QStringLiteral("Actualizando ficheros de datos"));

    // A table missing while its other files are there would be made again
    // empty, and a memo file missing would cost every memo of its table:
    // the user, who may only have moved it, is asked first, and the files
    // as they are go aside before anything is rewritten.
    QString aside;
    const auto gone = tablesMissing(data::dataFolder());
    const auto lost = memoFilesMissing(data::dataFolder());
    if (!gone.empty() || !lost.empty()) {
        aside = asideFolder(data::dataFolder());
        if ((!gone.empty() && !MSGYESNO(tableLossQuestion(gone, aside)))
            || (!lost.empty() && !MSGYESNO(memoLossQuestion(lost, aside)))) {
            keepEveryTable();
            return false;
        }
        if (const QString error = copyAside(data::dataFolder(), aside); !error.isEmpty()) {
            MSGSTOP(QStringLiteral("No se han actualizado los ficheros de datos: ") + error
                + QStringLiteral(".\r\nNo se ha cambiado nada.\r\n\r\nCompruebe que se puede escribir en la carpeta "
                                 "del programa y que queda espacio en el disco."));
            keepEveryTable();
            return false;
        }
    }

    const QString folder = data::fromPath(data::dataFolder());
    data::RebuildOutcome outcome;
    dialog.run([&] { outcome = UT_CREARDBF(&dialog, folder, dialog.control<QLabel>(10), dialog.meter(101)); });

    failedTables().clear();
    for (const data::TableFailure& failure : outcome.failures)
        failedTables().push_back(failure.table);
    if (!outcome.lostMemos.empty())
        MSGALERT(lostMemosMessage(outcome.lostMemos)
            + (aside.isEmpty() ? QString()
                               : QStringLiteral("\r\nLos ficheros anteriores se han guardado en la carpeta \"") + aside
                        + QStringLiteral("\".")));
    if (!outcome.failures.empty())
        MSGSTOP(rebuildFailuresMessage(outcome.failures));
    return outcome.ok();
}
