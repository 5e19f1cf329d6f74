#include "catalogues/videos_delete.h"

#include "catalogues/itemdelete.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/videos.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const itemdelete::Description& videosDelete()
{
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"VI"_s;
        s.catalogue = &videosCatalogue;
        s.savePlan = &itemform::saveSpecOf<itemform::ItemKind::Videos>;
        s.lendable = true;
        s.question = itemdelete::askWithField(u"¿Está seguro de querer borrar este vídeo?"_s, u"VITITULO"_s);
        s.counterTakesLabel = true;
        s.refreshPicture = u"REFRESHVIIMAGE"_s;
        s.lentRefusal = u"No se pueden eliminar vídeos prestados."_s;
        s.notLent = u"El vídeo seleccionado no está prestado."_s;
        s.returnQuestion = u"¿Desea anotar la devolución de este vídeo?"_s;
        s.notInLoanBook
            = u"No se encontró el vídeo seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s;
        return s;
    }();
    return d;
}

} // namespace

void VIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    itemdelete::deleteCurrent(videosDelete(), grid, menu, label);
}

void VIDEVOLVER() { itemdelete::returnCurrent(videosDelete()); }

void registerVideosDeleteEntries() { itemdelete::registerEntries(videosDelete()); }
