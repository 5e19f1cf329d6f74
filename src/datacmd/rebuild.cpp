#include "datacmd/rebuild.h"

#include "datacmd/areas.h"
#include "datacmd/causes.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/guard.h"
#include "shell/msgbox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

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

QString languageCode()
{
    const TApplication* app = OAPP();
    return app && !app->cLanguage.isEmpty() ? app->cLanguage : QStringLiteral("ES");
}

} // namespace

QString rebuildFailureMessage(const data::TableDef& table, const dbf::Status& error)
{
    return QStringLiteral("No se ha podido actualizar el fichero ") + tableName(table) + QStringLiteral(": ")
        + failureCause(error)
        + QStringLiteral(".\r\nSus datos se conservan tal como estaban y sus índices no se regenerarán; los "
                         "demás ficheros se han actualizado.\r\n\r\n")
        + failureRemedy(error);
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

    kit::ProgressDialog dialog(kit::languageTemplate(QStringLiteral("UT_INDEXAR"), languageCode()));
    if (!dialog.isValid())
        return false; // the kit has said the template is missing
    if (auto* picture = dialog.control<QLabel>(111))
        picture->setPixmap(kit::bitmap(QStringLiteral("BB_INDEX")));
    dialog.setText(99, QStringLiteral("Actualizando ficheros de datos"));

    const QString folder = data::fromPath(data::dataFolder());
    data::RebuildOutcome outcome;
    dialog.run([&] { outcome = UT_CREARDBF(&dialog, folder, dialog.control<QLabel>(10), dialog.meter(101)); });

    failedTables().clear();
    for (const data::TableFailure& failure : outcome.failures)
        failedTables().push_back(failure.table);
    if (!outcome.lostMemos.empty())
        MSGALERT(lostMemosMessage(outcome.lostMemos));
    for (const data::TableFailure& failure : outcome.failures)
        MSGSTOP(rebuildFailureMessage(*failure.table, failure.error));
    return outcome.ok();
}
