/*
 * Builds the books' catalogue description and wires up the books' entries. makeBooks starts from a
 * shared collection template filled with the window's texts and then adds the grid columns, the
 * loan columns, the command menu and the order tabs. booksCatalogue passes makeBooks and
 * registerBooksEntries together to describedOnce, so the description and the entry registration
 * come from the same call. registerBooksEntries then defines the form, delete and search entries.
 */
#include "catalogues/libros.h"

#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/libros_delete.h"
#include "catalogues/libros_search.h"

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

// Returns the description by value: collection() gets the names, texts and title field LITITULO,
// and the fields set afterwards on its result finish it.
Catalogue makeBooks()
{
    Catalogue s = collection({
        .name = u"LIBROS"_s,
        .alias = u"LI"_s,
        .label = u"Libros: "_s,
        .title = u"Gestión de Libros"_s,
        .titleBitmap = u"BB_LIBROS"_s,
        .emptyMessage = u"No hay ningún libro registrado."_s,
        .titleField = u"LITITULO"_s,
    });
    s.keypadSearch = true;
    // The cover pane reads its picture path from LIIMAGEN, the same field later handed to
    // addLoanColumns.
    s.picturePane = PicturePane { u"Portada"_s, u"LIIMAGEN"_s };

    using K = ColumnKind;
    using C = Column;
    // Grid columns in display order, each given as heading, field and width; Number, Date and Memo
    // mark the fields that are not plain text.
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
    };
    // Appends the loan columns after Precio and before the three columns pushed below, so moving
    // this call changes where they sit in the grid.
    addLoanColumns(s.columns, u"LIIMAGEN"_s, u"LIFECHAPR"_s, u"LIPRESTAD"_s, 139);
    s.columns.push_back(C::of(u"Comentarios"_s, u"LIOBSERV"_s, 150, K::Memo));
    s.columns.push_back(C::of(u"Valoración"_s, u"LIVALORACI"_s, 150, K::Number));
    s.columns.push_back(C::of(u"Fch.Lectura"_s, u"LIFCHLEC"_s, 150, K::Date));

    // The window's command menu carries the loan items as its own items.
    s.items = commandMenu({ .own = loanItems() });

    // Each tab pairs a caption padded with one blank on each side with an order name; the tabs'
    // order is the order in which they are shown.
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

// Both makeBooks and registerBooksEntries go to describedOnce as template arguments, and the
// caller gets the Catalogue reference it returns.
const Catalogue& booksCatalogue() { return describedOnce<makeBooks, registerBooksEntries>(); }

// Registers the form entries first, then the delete entries, then the search entries.
void registerBooksEntries()
{
    itemform::registerFormEntries(itemform::catalogueForm(itemform::ItemKind::Books));
    registerBooksDeleteEntries();
    registerBooksSearchEntries();
}
