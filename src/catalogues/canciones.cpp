#include "catalogues/canciones.h"

#include "catalogues/canciones_delete.h"
#include "catalogues/canciones_form.h"
#include "catalogues/canciones_search.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeSongs()
{
    Catalogue s;
    s.name = u"CANCIONES"_s;
    s.alias = u"CN"_s;
    s.prefix = u"CN"_s;
    s.label = u"Canciones: "_s;
    s.title = u"Gestión de Canciones y Piezas Musicales"_s;
    s.titleBitmap = u"BB_MCANCIONES"_s;
    s.settingsPrefix = u"CnAbm-"_s;
    s.emptyMessage = u"No hay ninguna canción registrada."_s;
    s.titleField = u"CATITULO"_s;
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

    using I = MenuItem;
    s.items = {
        I::separator(),
        I::action(u"Nueva"_s, u"16_NUEVO"_s, Command::FormAdd),
        I::action(u"Modificar"_s, u"16_MODIF"_s, Command::FormEdit),
        I::action(u"Duplicar"_s, u"16_DUPLICAR"_s, Command::FormDup),
        I::action(u"Borrar"_s, u"16_BORRAR"_s, Command::Delete),
        I::action(u"Buscar"_s, u"16_BUSCAR"_s, Command::Search),
        I::action(u"Imprimir"_s, u"16_IMPRIMIR"_s, Command::Print),
        I::inset(),
        I::action(u"Enviar a Excel"_s, u"16_EXCEL"_s, Command::Excel),
        I::action(u"Configurar rejilla"_s, u"16_GRID"_s, Command::GridConfig),
        I::action(u"Salir"_s, u"16_SALIR"_s, Command::Close),
    };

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

const Catalogue& songsCatalogue()
{
    static const Catalogue desc = makeSongs();
    // The window names its item commands; they are defined the first time
    // the description is asked for, which is when the window is registered.
    static const bool commands = (registerSongsEntries(), true);
    (void)commands;
    return desc;
}

void registerSongsEntries()
{
    songs::registerSongsFormEntries();
    songs::registerSongsDeleteEntries();
    songs::registerSongsSearchEntries();
}
