#include "catalogues/internet_delete.h"

#include "catalogues/catalogue.h"
#include "catalogues/internet.h"
#include "catalogues/internet_form.h"
#include "catalogues/itemform.h"
#include "datacmd/areas.h"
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

void INBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    (void)label;
    const catalogue::Catalogue& desc = internetCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("IN");
    if (!t)
        return;
    const itemform::RecordCopy address = itemform::RecordCopy::read(*t);
    if (MSGYESNO(u"¿Está seguro de querer borrar esta dirección?"_s + u"\n\n"_s + address.text(u"INNOMBRE"_s))) {
        const std::uint32_t doomed = t->recno();
        std::uint32_t next = 0;
        if (check("skip", t->skip(1)) && !t->eof())
            next = t->recno();
        check("goTo", t->goTo(doomed));
        itemform::countItem(internetSaveSpec(itemform::Mode::Edit).cited, address, -1);
        check("goTo", t->goTo(doomed));
        if (check("deleteRecord", t->deleteRecord()))
            check("commit", t->commit());
        if (next && next != doomed)
            check("goTo", t->goTo(next));
        else
            check("goBottom", t->goBottom());
    }
    if (menu)
        catalogue::refreshCounter(desc, menu);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerInternetDeleteEntries()
{
    defineEntry(u"INBORRAR"_s, [](const QVariantList& args) {
        INBORRAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toString());
        return QVariant();
    });
}
