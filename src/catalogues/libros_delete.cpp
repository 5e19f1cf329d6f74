#include "catalogues/libros_delete.h"

#include "catalogues/catalogue.h"
#include "catalogues/itemform.h"
#include "catalogues/libros.h"
#include "catalogues/libros_form.h"
#include "data/loanbook.h"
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

void LIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu)
{
    const catalogue::Catalogue& desc = booksCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("LI");
    if (!t)
        return;
    if (ISPRESTADO(u"LI"_s)) {
        MSGSTOP(u"No se pueden eliminar libros prestados."_s);
        return;
    }
    const itemform::RecordCopy book = itemform::RecordCopy::read(*t);
    if (MSGYESNO(u"¿Está seguro de querer borrar este Libro?"_s + u"\n\n"_s + book.text(u"LITITULO"_s))) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        itemform::countItem(booksSaveSpec().cited, book, -1);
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
        callEntry(u"REFRESHLIIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void LIDEVOLVER()
{
    if (catalogue::emptyGuard(booksCatalogue()))
        return;
    dbf::Table* t = data::workAreas().find("LI");
    if (!t)
        return;
    if (!ISPRESTADO(u"LI"_s)) {
        MSGSTOP(u"El libro seleccionado no está prestado."_s);
        return;
    }
    const itemform::RecordCopy book = itemform::RecordCopy::read(*t);
    if (!MSGYESNO(u"¿Desea anotar la devolución de este libro?"_s + u"\n\n"_s + book.text(u"LITITULO"_s)))
        return;
    const std::uint32_t recno = t->recno();
    if (!itemform::endItemLoan(booksSaveSpec().loan, book)) {
        MSGALERT(
            u"No se encontró el libro seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s);
        return;
    }
    check("goTo", t->goTo(recno));
    if (check("putText", t->putText("LIPRESTAD", {})) && check("putDate", t->putDate("LIFECHAPR", {})))
        check("commit", t->commit());
    if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"LIBROS"_s)) {
        w->refreshCounter();
        if (w->grid())
            w->grid()->refresh();
    }
}

void registerBooksDeleteEntries()
{
    defineEntry(u"LIBORRAR"_s, [](const QVariantList& args) {
        LIBORRAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1));
        return QVariant();
    });
    defineEntry(u"LIDEVOLVER"_s, [](const QVariantList&) {
        LIDEVOLVER();
        return QVariant();
    });
}
