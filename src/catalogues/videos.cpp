#include "catalogues/videos.h"

#include "catalogues/itemchoices.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/videos_delete.h"
#include "catalogues/videos_search.h"
#include "platform/dbf/table.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeVideos()
{
    Catalogue s = collection({
        .name = u"VIDEOS"_s,
        .alias = u"VI"_s,
        .label = u"Videos: "_s,
        .title = u"Gestión de Vídeos y DVD"_s,
        .titleBitmap = u"BB_VIDEOS"_s,
        .emptyMessage = u"No hay ningún vídeo registrado."_s,
        .titleField = u"VITITULO"_s,
    });
    // Every command of the videos window rewrites the counter with the label
    // it is handed, so the commands take it.
    s.passLabel = true;
    s.picturePane = PicturePane { u"Carátula"_s, u"VIIMAGEN"_s };

    using K = ColumnKind;
    using C = Column;
    C support = C::of(u"Soporte"_s, u"VISOPORTE"_s, 80, K::Computed);
    support.text = [](dbf::Table& t) { return videoSupportName(t.number("VISOPORTE")); };
    s.columns = {
        C::of(u"Código"_s, u"VINUMERO"_s, 70),
        C::of(u"Título"_s, u"VITITULO"_s, 150),
        C::of(u"Título original"_s, u"VIORIGINAL"_s, 150),
        C::of(u"Materia"_s, u"VIMATERIA"_s, 112),
        C::of(u"Idioma"_s, u"VIIDIOMA"_s, 112),
        C::of(u"Propietario"_s, u"VIPROPIET"_s, 170),
        C::of(u"Ubicación"_s, u"VIUBICACI"_s, 100),
        C::of(u"Duración"_s, u"VIDURAC"_s, 36),
        C::of(u"Inicio"_s, u"VIINICIO"_s, 36),
        C::of(u"Final"_s, u"VIFINAL"_s, 36),
        support,
        C::of(u"Director"_s, u"VIDIRECTOR"_s, 100),
        C::of(u"Actor"_s, u"VIACTOR"_s, 100),
        C::of(u"Actriz"_s, u"VIACTRIZ"_s, 100),
        C::of(u"Dir. Fotografía"_s, u"VIFOTOGRA"_s, 100),
        C::of(u"Productora"_s, u"VIPRODUCT"_s, 100),
        C::of(u"Año Edic."_s, u"VIANYO"_s, 42, K::Number, 4, true),
        C::of(u"Colección"_s, u"VICOLECC"_s, 100),
        C::of(u"Nº Vídeos"_s, u"VICOLTOT"_s, 55, K::Number, 6),
        C::of(u"Vídeo Nº"_s, u"VICOLEST"_s, 55, K::Number, 6),
        C::of(u"Título B.S.O."_s, u"VIBSOTIT"_s, 150),
        C::of(u"Intérprete B.S.O."_s, u"VIBSOAUT"_s, 100),
        C::of(u"Productora B.S.O."_s, u"VIBSOEDI"_s, 100),
        C::of(u"Calific. Moral"_s, u"VICALIFIC"_s, 70),
        C::of(u"Fch.Compra"_s, u"VIFCHADQ"_s, 42, K::Date),
        C::of(u"Centro de Compra"_s, u"VIPROVEED"_s, 66),
        C::of(u"Precio"_s, u"VIPRECIO"_s, 42, K::Number),
    };
    addLoanColumns(s.columns, u"VIIMAGEN"_s, u"VIFCHPRES"_s, u"VIPRESTAD"_s, 139);
    s.columns.push_back(C::of(u"Comentarios"_s, u"VICOMENTA"_s, 150, K::Memo));

    s.items = commandMenu({ .own = loanItems() });

    // The tag FOTOGRAFIA exists too, but no tab orders by it.
    s.tabs = {
        { u" Título "_s, u"TITULO"_s },
        { u" Tít. Original "_s, u"ORIGINAL"_s },
        { u" Código "_s, u"CODIGO"_s },
        { u" Materia "_s, u"MATERIA"_s },
        { u" Propietario "_s, u"PROPIETARIO"_s },
        { u" Ubicación "_s, u"UBICACION"_s },
        { u" Director "_s, u"DIRECTOR"_s },
        { u" Actor "_s, u"ACTOR"_s },
        { u" Actriz "_s, u"ACTRIZ"_s },
        { u" Editor "_s, u"EDITOR"_s },
        { u" Año Edic. "_s, u"ANOEDIC"_s },
        { u" Colección "_s, u"COLECCION"_s },
        { u" Fch.Compra "_s, u"FCHCOMPRA"_s },
        { u" Fch.Préstamo "_s, u"FCHPRESTAMO"_s },
    };
    return s;
}

} // namespace

const QStringList& videoSupports()
{
    static const QStringList names { u"VHS"_s, u"DVD"_s, u"DIVX"_s, u"(S)VCD"_s, u"Otro"_s };
    return names;
}

QString videoSupportName(double stored) { return itemchoices::textOf(videoSupports(), stored); }

const Catalogue& videosCatalogue() { return describedOnce<makeVideos, registerVideosEntries>(); }

void registerVideosEntries()
{
    itemform::registerFormEntries(itemform::catalogueForm(itemform::ItemKind::Videos));
    registerVideosDeleteEntries();
    registerVideosSearchEntries();
}
