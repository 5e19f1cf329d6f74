/*
 * Specializes describeForm for books, starting from catalogueFormOf with prefix LI. It fills the
 * save sequence (field writing order, counted references, loan fields), the code counter, the
 * duplicate-code message, the picture texts, the header rows and the rows of each page. The seven
 * captions in f.tabs line up one by one with the seven entries of f.pages. The numbers in the rows
 * are the dialog's control identifiers.
 */
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/libros.h"

using namespace Qt::Literals::StringLiterals;

namespace itemform {

// The books form over the dialog `LI_FORM` and its seven pages: the 27
// fields in their writing order, the five counted references (writer,
// publisher, collection, subject, location), the loan-book fields (type 1)
// and the controls that edit them.
template <> CatalogueForm describeForm<ItemKind::Books>()
{
    using R = FieldRow;
    CatalogueForm f = catalogueFormOf(u"LI"_s, &booksCatalogue, u"un Libro"_s);
    // Twenty-seven field names in the order the save writes them. The list includes the loan
    // fields LIPRESTAD and LIFECHAPR and the picture field LIIMAGEN.
    f.save.fieldOrder = { u"LICODIGO"_s, u"LITITULO"_s, u"LITITORIG"_s, u"LIAUTOR"_s, u"LIIDIOMA"_s, u"LIEDITOR"_s,
        u"LIANOEDIC"_s, u"LIISBN"_s, u"LIPRECIO"_s, u"LIMATERIA"_s, u"LIPRESTAD"_s, u"LIFECHAPR"_s, u"LICIUDAD"_s,
        u"LIUBICACI"_s, u"LIPAGINAS"_s, u"LIENCUAD"_s, u"LIPROPIET"_s, u"LINUMEDIC"_s, u"LIFCHADQ"_s, u"LIPROVEED"_s,
        u"LIOBSERV"_s, u"LICOLECC"_s, u"LINUMTOMOS"_s, u"LIESTETOMO"_s, u"LIIMAGEN"_s, u"LIVALORACI"_s, u"LIFCHLEC"_s };
    // The counted references, in the order their counters move.
    f.save.cited = {
        { u"LIAUTOR"_s, u"AU"_s, u'E', true },
        { u"LIEDITOR"_s, u"ED"_s, u'L', true },
        { u"LICOLECC"_s, u"CL"_s, u'L', true },
        { u"LIMATERIA"_s, u"MA"_s, u'L', true },
        { u"LIUBICACI"_s, u"UB"_s, u'L', true },
    };
    f.save.loan = { 1, u"LICODIGO"_s, u"LITITULO"_s, u"LIPRESTAD"_s, u"LIFECHAPR"_s };
    // citedFieldsOf reads f.save, so this line must come after save.cited and save.loan are set.
    // Otherwise f.cited would be derived from an incomplete save sequence.
    f.cited = citedFieldsOf(f.save, f.prefix);
    f.codeCounter = u"LiCodigo"_s;
    f.duplicateCode = u"Código de libro ya registrado."_s;
    f.pictures.texts
        = { u"El libro no tiene asociada ninguna imagen."_s, u"No existe el fichero de imagen asociado al libro."_s };

    // The header rows cite seven reference fields. LIIDIOMA and LIPROPIET are cited here but are
    // not among the five counted in save.cited, so which fields a row cites and which fields are
    // counted are kept in separate lists.
    f.head = {
        R::title(100, u"LITITULO"_s),
        R::code(101, 111, u"LICODIGO"_s),
        R::text(102, u"LITITORIG"_s),
        R::cited(103, 112, u"LIAUTOR"_s, u"selecc. escritor"_s),
        R::cited(104, 113, u"LIMATERIA"_s, u"selecc. materia"_s),
        R::cited(105, 114, u"LIIDIOMA"_s, u"selecc. idioma"_s),
        R::cited(106, 115, u"LIPROPIET"_s, u"selecc. propietario"_s),
        R::cited(107, 116, u"LIUBICACI"_s, u"selecc. ubicación"_s),
    };
    f.formBox = 117;
    f.loanBitmap = 110;
    f.folder = 108;
    f.tabs = { u"&Edición"_s, u"Co&lección"_s, u"&Observaciones"_s, u"&Imagen"_s, u"Co&mpra"_s, u"&Préstamo"_s,
        u"&Valoración"_s };
    // Pages follow the order of f.tabs: Edición, Colección, Observaciones, Imagen, Compra,
    // Préstamo, Valoración. Each text row may carry an input picture, such as "9999" for the
    // edition year.
    f.pages = {
        {
            R::cited(100, 107, u"LIEDITOR"_s, u"selecc. editorial"_s),
            R::text(101, u"LICIUDAD"_s),
            R::text(102, u"LIISBN"_s),
            R::text(103, u"LIANOEDIC"_s, u"9999"_s),
            R::text(104, u"LINUMEDIC"_s, u"999"_s),
            R::text(105, u"LIPAGINAS"_s, u"@E 9,999"_s),
            R::text(106, u"LIENCUAD"_s),
        },
        { R::collection(u"LICOLECC"_s, u"LINUMTOMOS"_s, u"LIESTETOMO"_s) },
        { R::memo(100, u"LIOBSERV"_s) },
        { R::picture(u"LIIMAGEN"_s) },
        { R::purchase(u"LIPROVEED"_s, u"LIFCHADQ"_s, u"LIPRECIO"_s, u"@E 999,999.99 "_s) },
        { R::loan(u"¿Desea anotar la devolución del libro?"_s) },
        { R::spinner(100, u"LIVALORACI"_s), R::date(102, 104, u"LIFCHLEC"_s) },
    };
    return f;
}

} // namespace itemform
