#include "catalogues/discos.h"

#include "catalogues/discos_delete.h"
#include "catalogues/discos_form.h"
#include "catalogues/discos_search.h"
#include "catalogues/pistas.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeDiscs()
{
    Catalogue s;
    s.name = u"DISCOS"_s;
    s.alias = u"MU"_s;
    s.prefix = u"MU"_s;
    s.label = u"Discos: "_s;
    s.passLabel = true;
    s.title = u"Gestión de Discos Musicales"_s;
    s.titleBitmap = u"BB_DISCOS"_s;
    s.settingsPrefix = u"MuAbm-"_s;
    s.emptyMessage = u"No hay ningún disco registrado."_s;
    s.titleField = u"MUTITULO"_s;
    s.keypadSearch = false;
    s.picturePane = PicturePane { u"Carátula"_s, u"MUIMAGEN"_s };

    using K = ColumnKind;
    using C = Column;
    s.columns = {
        C::of(u"Código"_s, u"MUCODIGO"_s, 70),
        C::of(u"Título"_s, u"MUTITULO"_s, 141),
        C::of(u"Intérprete"_s, u"MUAUTOR"_s, 153),
        C::of(u"Género"_s, u"MUMATERIA"_s, 112),
        C::of(u"Idioma"_s, u"MUIDIOMA"_s, 80),
        C::of(u"Compositor"_s, u"MUAUTOR2"_s, 141),
        C::of(u"Director"_s, u"MUDIRECTOR"_s, 142),
        C::of(u"Propietario"_s, u"MUPROPIET"_s, 137),
        C::of(u"Ubicación"_s, u"MUUBICACI"_s, 100),
        C::of(u"Soporte"_s, u"MUSOPTXT"_s, 59),
        C::of(u"Productora"_s, u"MUEDITOR"_s, 100),
        C::of(u"Año Edic."_s, u"MUANOEDIC"_s, 53, K::Number, 4),
        C::of(u"Colección"_s, u"MUCOLECC"_s, 85),
        C::of(u"Nº Discos"_s, u"MUNUMTOMOS"_s, 55, K::Number, 6),
        C::of(u"Disco Nº"_s, u"MUESTETOMO"_s, 55, K::Number, 6),
        C::of(u"Fch.Compra"_s, u"MUFCHADQ"_s, 65, K::Date),
        C::of(u"Centro Compra"_s, u"MUPROVEED"_s, 95),
        C::of(u"Precio"_s, u"MUPRECIO"_s, 47, K::Number),
        C::of(u"Imagen"_s, u"MUIMAGEN"_s, 28, K::HasPicture),
        C::of(u"Prestado"_s, QString(), 28, K::Lent),
        C::of(u"Fch.Préstamo"_s, u"MUFCHPRES"_s, 74, K::Date),
        C::of(u"Prestatario"_s, u"MUPRESTAD"_s, 128),
        C::of(u"Comentarios"_s, u"MUOBSERV"_s, 150, K::Memo),
    };

    using I = MenuItem;
    s.items = {
        I::separator(),
        I::action(u"Nuevo"_s, u"16_NUEVO"_s, Command::FormAdd),
        I::action(u"Modificar"_s, u"16_MODIF"_s, Command::FormEdit),
        I::action(u"Duplicar"_s, u"16_DUPLICAR"_s, Command::FormDup),
        I::action(u"Borrar"_s, u"16_BORRAR"_s, Command::Delete),
        I::action(u"Buscar"_s, u"16_BUSCAR"_s, Command::Search),
        I::action(u"Imprimir"_s, u"16_IMPRIMIR"_s, Command::Print),
        I::inset(),
        I::action(u"Devolver"_s, u"16_DEVOLVER"_s, Command::Return),
        I::action(u"Ver imagen"_s, u"16_IMAGEN"_s, Command::ViewPicture),
        I::inset(),
        I::action(u"Enviar a Excel"_s, u"16_EXCEL"_s, Command::Excel),
        I::action(u"Configurar rejilla"_s, u"16_GRID"_s, Command::GridConfig),
        I::action(u"Salir"_s, u"16_SALIR"_s, Command::Close),
    };

    s.tabs = {
        { u" Título "_s, u"TITULO"_s },
        { u" Código "_s, u"CODIGO"_s },
        { u" Intérprete "_s, u"INTERPRETE"_s },
        { u" Género "_s, u"MATERIA"_s },
        { u" Compositor "_s, u"COMPOSITOR"_s },
        { u" Director "_s, u"DIRECTOR"_s },
        { u" Propietario "_s, u"PROPIETARIO"_s },
        { u" Ubicación "_s, u"UBICACION"_s },
        { u" Editor "_s, u"EDITOR"_s },
        { u" Año Edic. "_s, u"ANOEDIC"_s },
        { u" Colección "_s, u"COLECCION"_s },
        { u" Fch.Compra "_s, u"FCHCOMPRA"_s },
        { u" Fch.Préstamo "_s, u"FCHPRESTAMO"_s },
    };
    return s;
}

} // namespace

const Catalogue& discsCatalogue()
{
    static const Catalogue desc = makeDiscs();
    static const bool commands = (registerDiscsEntries(), true);
    (void)commands;
    return desc;
}

void registerDiscsEntries()
{
    registerDiscsFormEntries();
    registerTrackEntries();
    registerDiscsDeleteEntries();
    registerDiscsSearchEntries();
}
