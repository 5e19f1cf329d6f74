/*
 * Gives the shared delete-and-return code its book-specific settings. LIBORRAR, LIDEVOLVER and the
 * registration each pass one shared description to itemdelete.
 */
#include "catalogues/libros_delete.h"

#include "catalogues/itemdelete.h"
#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/libros.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const itemdelete::Description& booksDelete()
{
    // A lambda builds the description once on first use and keeps it in a function-local static,
    // so every entry works with the same object.
    static const itemdelete::Description d = [] {
        itemdelete::Description s;
        s.prefix = u"LI"_s;
        s.catalogue = &booksCatalogue;
        s.savePlan = &itemform::saveSpecOf<itemform::ItemKind::Books>;
        s.lendable = true;
        // The delete question is built from its text together with the LITITULO field.
        s.question = itemdelete::askWithField(u"¿Está seguro de querer borrar este Libro?"_s, u"LITITULO"_s);
        s.refreshPicture = u"REFRESHLIIMAGE"_s;
        s.lentRefusal = u"No se pueden eliminar libros prestados."_s;
        s.notLent = u"El libro seleccionado no está prestado."_s;
        s.returnQuestion = u"¿Desea anotar la devolución de este libro?"_s;
        s.notInLoanBook
            = u"No se encontró el libro seleccionado en el fichero de préstamos. Por favor reindexe los ficheros."_s;
        return s;
    }();
    return d;
}

} // namespace

void LIBORRAR(kit::TXBrowse* grid, ui::TVMenu* menu) { itemdelete::deleteCurrent(booksDelete(), grid, menu); }

void LIDEVOLVER() { itemdelete::returnCurrent(booksDelete()); }

void registerBooksDeleteEntries() { itemdelete::registerEntries(booksDelete()); }
