#include "catalogues/software_delete.h"

#include "catalogues/catalogue.h"
#include "catalogues/itemform.h"
#include "catalogues/software.h"
#include "catalogues/software_form.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool check(const char* where, const dbf::Status& status)
{
    if (status.ok())
        return true;
    kit::reportUnexpected(QString::fromLatin1(where), QString::fromStdString(status.toString()));
    return false;
}

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

void SOBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    (void)label; // the counter is written with the description's label, which is the same
    const catalogue::Catalogue& desc = softwareCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("SO");
    if (!t)
        return;
    if (ISPRESTADO(u"SO"_s)) {
        MSGSTOP(u"No se puede eliminar software prestado."_s);
        return;
    }
    const itemform::RecordCopy program = itemform::RecordCopy::read(*t);
    if (MSGYESNO(u"¿Está seguro de querer borrar este software?"_s + u"\n\n"_s + program.text(u"SOTITULO"_s))) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        itemform::countItem(softwareSaveSpec().cited, program, -1);
        check("goTo", t->goTo(doomed));
        if (check("deleteRecord", t->deleteRecord()))
            check("commit", t->commit());
        if (next && next != doomed)
            check("goTo", t->goTo(next));
        else
            check("goBottom", t->goBottom());
    }
    if (menu) {
        catalogue::refreshCounter(desc, menu);
        callEntry(u"REFRESHSOIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void SODEVOLVER()
{
    if (catalogue::emptyGuard(softwareCatalogue()))
        return;
    dbf::Table* t = data::workAreas().find("SO");
    if (!t)
        return;
    if (!ISPRESTADO(u"SO"_s)) {
        MSGSTOP(u"El software seleccionado no está prestado."_s);
        return;
    }
    const itemform::RecordCopy program = itemform::RecordCopy::read(*t);
    if (!MSGYESNO(u"¿Desea anotar la devolución de este software?"_s + u"\n\n"_s + program.text(u"SOTITULO"_s)))
        return;
    const std::uint32_t recno = t->recno();
    if (!itemform::endItemLoan(softwareSaveSpec().loan, program)) {
        MSGALERT(u"No se encontró el software seleccionado en el fichero de préstamos. Por favor reindexe los "
                 u"ficheros."_s);
        return;
    }
    check("goTo", t->goTo(recno));
    if (check("putText", t->putText("SOPRESTAD", {})) && check("putDate", t->putDate("SOFECHA", {})))
        check("commit", t->commit());
    if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"SOFTWARE"_s)) {
        w->refreshCounter();
        if (w->grid())
            w->grid()->refresh();
    }
}

void registerSoftwareDeleteEntries()
{
    defineEntry(u"SOBORRAR"_s, [](const QVariantList& args) {
        SOBORRAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toString());
        return QVariant();
    });
    defineEntry(u"SODEVOLVER"_s, [](const QVariantList&) {
        SODEVOLVER();
        return QVariant();
    });
}
