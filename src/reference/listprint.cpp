// The printed list of a reference list.
#include "reference/listprint.h"

#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/controls.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "reference/position.h"
#include "reports/tablesource.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace reference {

reports::ReportColumns reportColumns(const ListWindow& window)
{
    reports::ReportColumns columns;
    for (const PrintColumn& c : window.print)
        columns.add(c.field, c.title, c.width, c.picture, c.total, true);
    return columns;
}

void printList(reports::TInforme& informe, const ListWindow& window)
{
    const RefList& list = *window.list;
    dbf::Table* t = listTable(list);
    if (!t)
        return;
    {
        KeepPosition keep(*t);
        dbf::Status s = data::workAreas().select(list.alias.toStdString());
        if (s.ok())
            s = t->selectOrder(list.nameTag.toStdString());
        if (s.ok()) {
            reports::TableSource source(*t);
            source.goTop();
            informe.Report(source);
            informe.run(list.totalText);
            if (!source.error().ok())
                kit::reportUnexpected(list.prefix + u"IMPRIMIR"_s, QString::fromStdString(source.error().message()));
            // The engine's pages no longer read the table once it has run.
            informe.oReport.reset();
        } else {
            reportFailure("IMPRIMIR", s);
        }
    }
    informe.End(true);
}

void IMPRIMIR(const ListWindow& window, kit::TXBrowse* gridArg)
{
    const RefList& list = *window.list;
    const QPointer<kit::TXBrowse> grid(gridArg);
    if (!listTable(list) || (window.printGuard && emptyListGuard(list)))
        return;
    {
        const EditGuard editing;
        // listTable() above found it open: selecting it cannot fail.
        (void)data::workAreas().select(list.alias.toStdString());
        auto informe = reports::TInforme::New(reportColumns(window), list.reportKey);
        informe->Dialog();
        if (QWidget* page = informe->firstPage())
            informe->oRadio = new kit::TRadMenu(page, kit::bind(informe->nRadio), { 100 });
        informe->Folders();
        if (informe->Activate())
            printList(*informe, window);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerPrintEntries(const QString& prefix)
{
    bool kinded = false;
    for (const ListWindow& w : listWindows())
        kinded = kinded || (w.list->prefix.compare(prefix, Qt::CaseInsensitive) == 0 && w.list->hasKind());
    // IMPRIMIR(grid, kind), or IMPRIMIR(grid) for a table of one list.
    defineEntry(prefix + u"IMPRIMIR"_s, [prefix, kinded](const QVariantList& args) {
        if (const ListWindow* w = findListWindow(prefix, kinded ? args.value(1).toString() : QString()))
            IMPRIMIR(*w, qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
}

} // namespace reference
