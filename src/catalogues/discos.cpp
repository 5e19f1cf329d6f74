#include "catalogues/discos.h"

#include "catalogues/discos_delete.h"
#include "catalogues/discos_search.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/pistas.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeDiscs()
{
    Catalogue s = collection({
        .name = u"DISCOS"_s,
        .alias = u"MU"_s,
        .label = u"Discos: "_s,
        .title = u"Gestión de Discos Musicales"_s,
        .titleBitmap = u"BB_DISCOS"_s,
        .emptyMessage = u"No hay ningún disco registrado."_s,
        .titleField = u"MUTITULO"_s,
    });
    s.passLabel = true;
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
    };
    addLoanColumns(s.columns, u"MUIMAGEN"_s, u"MUFCHPRES"_s, u"MUPRESTAD"_s, 128);
    s.columns.push_back(C::of(u"Comentarios"_s, u"MUOBSERV"_s, 150, K::Memo));

    s.items = commandMenu({ .own = loanItems() });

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

const Catalogue& discsCatalogue() { return describedOnce<makeDiscs, registerDiscsEntries>(); }

void registerDiscsEntries()
{
    itemform::registerFormEntries(itemform::catalogueForm(itemform::ItemKind::Discs));
    registerTrackEntries();
    registerDiscsDeleteEntries();
    registerDiscsSearchEntries();
}
