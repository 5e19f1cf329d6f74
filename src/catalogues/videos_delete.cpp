#include "catalogues/videos_delete.h"

#include "catalogues/catalogue.h"
#include "catalogues/itemform.h"
#include "catalogues/videos.h"
#include "catalogues/videos_form.h"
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

void VIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    const catalogue::Catalogue& desc = videosCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("VI");
    if (!t)
        return;
    if (ISPRESTADO(u"VI"_s)) {
        MSGSTOP(u"No se pueden eliminar vídeos prestados."_s);
        return;
    }
    const itemform::RecordCopy video = itemform::RecordCopy::read(*t);
    if (MSGYESNO(u"¿Está seguro de querer borrar este vídeo?"_s + u"\n\n"_s + video.text(u"VITITULO"_s))) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        itemform::countItem(videosSaveSpec().cited, video, -1);
        check("goTo", t->goTo(doomed));
        if (check("deleteRecord", t->deleteRecord()))
            check("commit", t->commit());
        if (next && next != doomed)
            check("goTo", t->goTo(next));
        else
            check("goBottom", t->goBottom());
    }
    if (menu) {
        REFRESHCONT(menu, desc.alias, label.isEmpty() ? desc.label : label);
        callEntry(u"REFRESHVIIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void VIDEVOLVER()
{
    if (catalogue::emptyGuard(videosCatalogue()))
        return;
    dbf::Table* t = data::workAreas().find("VI");
    if (!t)
        return;
    if (!ISPRESTADO(u"VI"_s)) {
        MSGSTOP(u"El vídeo seleccionado no está prestado."_s);
        return;
    }
    const itemform::RecordCopy video = itemform::RecordCopy::read(*t);
    if (!MSGYESNO(u"¿Desea anotar la devolución de este vídeo?"_s + u"\n\n"_s + video.text(u"VITITULO"_s)))
        return;
    const std::uint32_t recno = t->recno();
    if (!itemform::endItemLoan(videosSaveSpec().loan, video)) {
        MSGALERT(
            u"No se encontró el vídeo seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s);
        return;
    }
    check("goTo", t->goTo(recno));
    if (check("putText", t->putText("VIPRESTAD", {})) && check("putDate", t->putDate("VIFCHPRES", {})))
        check("commit", t->commit());
    if (catalogue::CatalogueWindow* w = catalogue::CatalogueWindow::open(u"VIDEOS"_s)) {
        w->refreshCounter();
        if (w->grid())
            w->grid()->refresh();
    }
}

void registerVideosDeleteEntries()
{
    defineEntry(u"VIBORRAR"_s, [](const QVariantList& args) {
        VIBORRAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toString());
        return QVariant();
    });
    defineEntry(u"VIDEVOLVER"_s, [](const QVariantList&) {
        VIDEVOLVER();
        return QVariant();
    });
}
