#include "catalogues/internet_delete.h"

#include "catalogues/internet.h"
#include "catalogues/internet_form.h"
#include "catalogues/itemdelete.h"
#include "catalogues/itemform/record.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An address is never lent and has no picture; its counter is written with
// the window's own label.
const itemdelete::Description& internetDelete()
{
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"IN"_s;
        s.catalogue = &internetCatalogue;
        s.savePlan = []() -> const itemform::SaveSpec& { return internetSaveSpec(itemform::Mode::Edit); };
        s.question = itemdelete::askWithField(u"¿Está seguro de querer borrar esta dirección?"_s, u"INNOMBRE"_s);
        return s;
    }();
    return d;
}

} // namespace

void INBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    itemdelete::deleteCurrent(internetDelete(), grid, menu, label);
}

void registerInternetDeleteEntries() { itemdelete::registerEntries(internetDelete()); }
