#include "catalogues/discos_delete.h"

#include "catalogues/discos.h"
#include "catalogues/itemdelete.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/pistas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const itemdelete::Description& discsDelete()
{
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"MU"_s;
        s.catalogue = &discsCatalogue;
        s.savePlan = &itemform::saveSpecOf<itemform::ItemKind::Discs>;
        s.lendable = true;
        s.question = itemdelete::askWithField(u"¿Está seguro de querer borrar este disco?"_s, u"MUTITULO"_s);
        // The tracks go with their disc; a disc without a code owns none, and
        // tracks whose code another disc also carries stay with that disc.
        s.alsoDelete = [](const itemform::RecordCopy& disc, std::uint32_t recno) {
            if (!tracks::codeShared(disc.text(u"MUCODIGO"_s), recno))
                tracks::deleteTracksOf(disc.text(u"MUCODIGO"_s));
        };
        s.counterTakesLabel = true;
        s.refreshPicture = u"REFRESHMUIMAGE"_s;
        s.lentRefusal = u"No se pueden eliminar discos prestados."_s;
        s.notLent = u"El disco seleccionado no está prestado."_s;
        s.returnQuestion = u"¿Desea anotar la devolución de este disco?"_s;
        s.notInLoanBook
            = u"No se encontró el disco seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s;
        return s;
    }();
    return d;
}

} // namespace

void MUBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    itemdelete::deleteCurrent(discsDelete(), grid, menu, label);
}

void MUDEVOLVER() { itemdelete::returnCurrent(discsDelete()); }

void registerDiscsDeleteEntries() { itemdelete::registerEntries(discsDelete()); }
