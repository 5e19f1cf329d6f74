#include "catalogues/software_delete.h"

#include "catalogues/itemdelete.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/software.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The counter is written with the description's label, which is the same as
// the one the command is given.
const itemdelete::Description& softwareDelete()
{
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"SO"_s;
        s.catalogue = &softwareCatalogue;
        s.savePlan = &itemform::saveSpecOf<itemform::ItemKind::Software>;
        s.lendable = true;
        s.question = itemdelete::askWithField(u"¿Está seguro de querer borrar este software?"_s, u"SOTITULO"_s);
        s.refreshPicture = u"REFRESHSOIMAGE"_s;
        s.lentRefusal = u"No se puede eliminar software prestado."_s;
        s.notLent = u"El software seleccionado no está prestado."_s;
        s.returnQuestion = u"¿Desea anotar la devolución de este software?"_s;
        s.notInLoanBook = u"No se encontró el software seleccionado en el fichero de préstamos. Por favor reindexe "
                          u"los ficheros."_s;
        return s;
    }();
    return d;
}

} // namespace

void SOBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    itemdelete::deleteCurrent(softwareDelete(), grid, menu, label);
}

void SODEVOLVER() { itemdelete::returnCurrent(softwareDelete()); }

void registerSoftwareDeleteEntries() { itemdelete::registerEntries(softwareDelete()); }
