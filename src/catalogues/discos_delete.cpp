#include "catalogues/discos_delete.h"

#include "catalogues/catalogue.h"
#include "catalogues/discos.h"
#include "catalogues/discos_form.h"
#include "catalogues/itemform.h"
#include "catalogues/pistas.h"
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

void MUBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    const catalogue::Catalogue& desc = discsCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("MU");
    if (!t)
        return;
    if (ISPRESTADO(u"MU"_s)) {
        MSGSTOP(u"No se pueden eliminar discos prestados."_s);
        return;
    }
    const itemform::RecordCopy disc = itemform::RecordCopy::read(*t);
    if (MSGYESNO(u"¿Está seguro de querer borrar este disco?"_s + u"\n\n"_s + disc.text(u"MUTITULO"_s))) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        itemform::countItem(discsSaveSpec().cited, disc, -1);
        // The tracks go with their disc; a disc without a code owns none, and
        // tracks whose code another disc also carries stay with that disc.
        if (!tracks::codeShared(disc.text(u"MUCODIGO"_s), doomed))
            tracks::deleteTracksOf(disc.text(u"MUCODIGO"_s));
        check("goTo", t->goTo(doomed));
        if (check("deleteRecord", t->deleteRecord()))
            check("commit", t->commit());
        if (next && next != doomed)
            check("goTo", t->goTo(next));
        else
            check("goBottom", t->goBottom());
    }
    if (menu) {
        REFRESHCONT(menu, u"MU"_s, label.isEmpty() ? desc.label : label);
        callEntry(u"REFRESHMUIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void MUDEVOLVER()
{
    if (catalogue::emptyGuard(discsCatalogue()))
        return;
    dbf::Table* t = data::workAreas().find("MU");
    if (!t)
        return;
    if (!ISPRESTADO(u"MU"_s)) {
        MSGSTOP(u"El disco seleccionado no está prestado."_s);
        return;
    }
    const itemform::RecordCopy disc = itemform::RecordCopy::read(*t);
    if (!MSGYESNO(u"¿Desea anotar la devolución de este disco?"_s + u"\n\n"_s + disc.text(u"MUTITULO"_s)))
        return;
    const std::uint32_t recno = t->recno();
    if (!itemform::endItemLoan(discsSaveSpec().loan, disc)) {
        MSGALERT(
            u"No se encontró el disco seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s);
        return;
    }
    check("goTo", t->goTo(recno));
    if (check("putText", t->putText("MUPRESTAD", {})) && check("putDate", t->putDate("MUFCHPRES", {})))
        check("commit", t->commit());
    if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"DISCOS"_s)) {
        w->refreshCounter();
        if (w->grid())
            w->grid()->refresh();
    }
}

void registerDiscsDeleteEntries()
{
    defineEntry(u"MUBORRAR"_s, [](const QVariantList& args) {
        MUBORRAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toString());
        return QVariant();
    });
    defineEntry(u"MUDEVOLVER"_s, [](const QVariantList&) {
        MUDEVOLVER();
        return QVariant();
    });
}
