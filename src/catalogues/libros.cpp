#include "catalogues/libros.h"

#include "catalogues/libros_delete.h"
#include "catalogues/libros_form.h"
#include "catalogues/libros_search.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

Catalogue makeBooks()
{
    Catalogue s;
    s.name = u"LIBROS"_s;
    s.alias = u"LI"_s;
    s.prefix = u"LI"_s;
    s.label = u"Libros: "_s;
    s.title = u"Gestión de Libros"_s;
    s.titleBitmap = u"BB_LIBROS"_s;
    s.settingsPrefix = u"LiAbm-"_s;
    s.emptyMessage = u"No hay ningún libro registrado."_s;
    s.titleField = u"LITITULO"_s;
    s.keypadSearch = true;
    s.picturePane = PicturePane { u"Portada"_s, u"LIIMAGEN"_s };

    using K = ColumnKind;
    using C = Column;
    s.columns = {
        C::of(u"Código"_s, u"LICODIGO"_s, 70),
        C::of(u"Título"_s, u"LITITULO"_s, 209),
        C::of(u"Título original"_s, u"LITITORIG"_s, 209),
        C::of(u"Autor"_s, u"LIAUTOR"_s, 108),
        C::of(u"Materia"_s, u"LIMATERIA"_s, 112),
        C::of(u"Idioma"_s, u"LIIDIOMA"_s, 80),
        C::of(u"Propietario"_s, u"LIPROPIET"_s, 141),
        C::of(u"Ubicación"_s, u"LIUBICACI"_s, 100),
        C::of(u"Editorial"_s, u"LIEDITOR"_s, 137),
        C::of(u"Nº Edic."_s, u"LINUMEDIC"_s, 46, K::Number),
        C::of(u"I.S.B.N."_s, u"LIISBN"_s, 77),
        C::of(u"Año Edic."_s, u"LIANOEDIC"_s, 53, K::Number),
        C::of(u"Ciudad Edic."_s, u"LICIUDAD"_s, 69),
        C::of(u"Encuadernación"_s, u"LIENCUAD"_s, 85),
        C::of(u"Nº Pág."_s, u"LIPAGINAS"_s, 45, K::Number, 0, true),
        C::of(u"Colección"_s, u"LICOLECC"_s, 90),
        C::of(u"Nº Tomos"_s, u"LINUMTOMOS"_s, 55, K::Number, 6),
        C::of(u"Tomo Nº"_s, u"LIESTETOMO"_s, 55, K::Number, 6),
        C::of(u"Fch.Compra"_s, u"LIFCHADQ"_s, 74, K::Date),
        C::of(u"Centro Compra"_s, u"LIPROVEED"_s, 100),
        C::of(u"Precio"_s, u"LIPRECIO"_s, 47, K::Number),
        C::of(u"Imagen"_s, u"LIIMAGEN"_s, 28, K::HasPicture),
        C::of(u"Prestado"_s, QString(), 28, K::Lent),
        C::of(u"Fch.Préstamo"_s, u"LIFECHAPR"_s, 74, K::Date),
        C::of(u"Prestatario"_s, u"LIPRESTAD"_s, 139),
        C::of(u"Comentarios"_s, u"LIOBSERV"_s, 150, K::Memo),
        C::of(u"Valoración"_s, u"LIVALORACI"_s, 150, K::Number),
        C::of(u"Fch.Lectura"_s, u"LIFCHLEC"_s, 150, K::Date),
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
        { u" Tít. Original "_s, u"TITULORIGINAL"_s },
        { u" Código "_s, u"CODIGO"_s },
        { u" Autor "_s, u"AUTOR"_s },
        { u" Materia "_s, u"MATERIA"_s },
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

const Catalogue& booksCatalogue()
{
    static const Catalogue desc = makeBooks();
    // The window names its item commands; they are defined the first time
    // the description is asked for, which is when the window is registered.
    static const bool commands = (registerBooksEntries(), true);
    (void)commands;
    return desc;
}

void registerBooksEntries()
{
    registerBooksFormEntries();
    registerBooksDeleteEntries();
    registerBooksSearchEntries();
}
