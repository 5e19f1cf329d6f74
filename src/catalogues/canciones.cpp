#include "catalogues/canciones.h"

#include "catalogues/canciones_delete.h"
#include "catalogues/canciones_form.h"
#include "catalogues/canciones_search.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeSongs()
{
    Catalogue s = collection({
        .name = u"CANCIONES"_s,
        .alias = u"CN"_s,
        .label = u"Canciones: "_s,
        .title = u"Gestión de Canciones y Piezas Musicales"_s,
        .titleBitmap = u"BB_MCANCIONES"_s,
        .emptyMessage = u"No hay ninguna canción registrada."_s,
        .titleField = u"CATITULO"_s,
    });
    // The commands are called without the counter label: it is always the
    // window's own, which they know. Their trailing arguments may then be
    // left out, so CNFORM's title argument is never taken for a label.
    s.passLabel = false;

    using C = Column;
    s.columns = {
        C::of(u"Título"_s, u"CATITULO"_s, 200),
        C::of(u"Género"_s, u"CAMATERIA"_s, 141),
        C::of(u"Compositor"_s, u"CAAUTOR"_s, 159),
        C::of(u"Intérprete"_s, u"CAINTERP"_s, 159),
        C::of(u"Duración"_s, u"CADURACC"_s, 53),
        C::of(u"Idioma"_s, u"CAIDIOMA"_s, 80),
    };

    s.items = commandMenu({ .addCaption = u"Nueva"_s });

    s.tabs = {
        { u" Título "_s, u"TITULO"_s },
        { u" Intérprete "_s, u"INTERPRETE"_s },
        { u" Compositor "_s, u"COMPOSITOR"_s },
        { u" Género "_s, u"MATERIA"_s },
        { u" Duración "_s, u"DURACION"_s },
    };
    return s;
}

} // namespace

const Catalogue& songsCatalogue() { return describedOnce<makeSongs, registerSongsEntries>(); }

void registerSongsEntries()
{
    songs::registerSongsFormEntries();
    songs::registerSongsDeleteEntries();
    songs::registerSongsSearchEntries();
}
