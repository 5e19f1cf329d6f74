/*
 * Ties the books window to the shared catalogue search: twelve prompts, one per order tab and in
 * the window's tab order, each naming its prompt, label and index tag, with some also giving a
 * match test, go into one search description. That description also names the books catalogue, the
 * three result columns with their headers and widths, and how a chosen result is edited. Each
 * entry point passes that one description to itemsearch, so the prompt, the scan, the results list
 * and the registered entry always agree.
 */
#include "catalogues/libros_search.h"

#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/libros.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using itemsearch::containsTest;
using itemsearch::equalsTest;
using itemsearch::numberEqualsTest;

// One per order tab of the books window, in its order. The original-title
// search shows the original title first.
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Título del Libro", u"Título:", 60, "LITITULO" },
    { u"Introduzca el Título Original del Libro", u"Título Original:", 60, "LITITORIG", containsTest, "LITITORIG" },
    { u"Introduzca el Código del Libro", u"Código:", 10, "LICODIGO" },
    { u"Introduzca el Autor del Libro", u"Autor:", 30, "LIAUTOR" },
    { u"Introduzca la Materia del Libro", u"Materia:", 30, "LIMATERIA" },
    { u"Introduzca el Propietario del Libro", u"Propietario:", 40, "LIPROPIET" },
    { u"Introduzca la Ubicación del Libro", u"Ubicación:", 60, "LIUBICACI" },
    { u"Introduzca el Editor del Libro", u"Editor:", 30, "LIEDITOR" },
    { u"Introduzca el Año de Edición del Libro", u"Año de Edición:", 4, "LIANOEDIC", numberEqualsTest },
    { u"Introduzca la Colección del Libro", u"Colección:", 40, "LICOLECC" },
    { u"Introduzca la Fecha de Compra del Libro", u"Fch. Compra:", 0, "LIFCHADQ", equalsTest },
    { u"Introduzca la Fecha de Préstamo del Libro", u"Fch. Préstamo:", 0, "LIFECHAPR", equalsTest },
};

const itemsearch::Search& booksSearch()
{
    // Built on the first call and kept, so every caller gets the same object and the kTabs array
    // it points at outlives each search.
    static const itemsearch::Search search {
        .area = "LI",
        .catalogue = booksCatalogue,
        .title = u"Búsqueda de Libros"_s,
        .notFound = u"No se ha encontrado ningún libro."_s,
        .tabs = kTabs,
        .columns = { u"LITITULO"_s, u"LIAUTOR"_s, u"LIMATERIA"_s },
        .results = { { u"Título"_s, u"Autor"_s, u"Materia"_s }, { 260, 160, 140 } },
        .edit =
            [](kit::TXBrowse* grid) {
                // Editing a found book opens the books form in "edt" mode over the grid the search
                // ran from.
                itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Books), grid, u"edt"_s, nullptr);
            },
        .imageEntry = u"REFRESHLIIMAGE"_s,
    };
    return search;
}

} // namespace

std::vector<itemsearch::Row> LIWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(booksSearch(), tab, text);
}

bool LIENCONTRADOS(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(booksSearch(), rows); }

void LIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped)
{
    itemsearch::run(booksSearch(), grid, menu, tab, preTyped, {});
}

// The function itself is passed, not its result, so the description is built only when it is first
// used.
void registerBooksSearchEntries() { itemsearch::defineSearchEntry(u"LIBUSCAR"_s, booksSearch); }
