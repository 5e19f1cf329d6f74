/*
 * Plugs the discs into the generic catalogue search. A table of thirteen tabs (prompt, label,
 * input width, field, optional match test) and one static Search description feed itemsearch, and
 * each entry here passes that description on unchanged. The tab order must follow the discs
 * window's order tabs, since the tab number picks the row.
 */
#include "catalogues/discos_search.h"

#include "catalogues/discos.h"
#include "catalogues/itemform/catalogueforms.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using itemsearch::equalsTest;
using itemsearch::numberEqualsTest;

// One per order tab of the discs window, in its order.
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Título del Disco", u"Título:", 60, "MUTITULO" },
    { u"Introduzca el Código del Disco", u"Código:", 10, "MUCODIGO" },
    { u"Introduzca el Intérprete del Disco", u"Intérprete:", 40, "MUAUTOR" },
    { u"Introduzca el Género del Disco", u"Género:", 30, "MUMATERIA" },
    { u"Introduzca el Compositor del Disco", u"Compositor:", 40, "MUAUTOR2" },
    { u"Introduzca el Director del Disco", u"Director:", 40, "MUDIRECTOR" },
    { u"Introduzca el Propietario del Disco", u"Propietario:", 40, "MUPROPIET" },
    { u"Introduzca la ubicación del Disco", u"Ubicación:", 40, "MUUBICACI" },
    { u"Introduzca el Editor del Disco", u"Editor:", 40, "MUEDITOR" },
    { u"Introduzca el Año de Edición del Disco", u"Año de Edición:", 4, "MUANOEDIC", numberEqualsTest },
    { u"Introduzca la Colección del Disco", u"Colección:", 40, "MUCOLECC" },
    { u"Introduzca la Fecha de Compra del Disco", u"Fch. Compra:", 0, "MUFCHADQ", equalsTest },
    { u"Introduzca la Fecha de Préstamo del Disco", u"Fch. Préstamo:", 0, "MUFCHPRES", equalsTest },
};

const itemsearch::Search& discsSearch()
{
    // Built once on the first call and shared by the scan, the results list and the entry.
    static const itemsearch::Search search {
        .area = "MU",
        .catalogue = discsCatalogue,
        .title = u"Búsqueda de Discos"_s,
        .notFound = u"No se ha encontrado ningún disco."_s,
        .tabs = kTabs,
        .columns = { u"MUTITULO"_s, u"MUAUTOR"_s, u"MUMATERIA"_s },
        .results = { { u"Título"_s, u"Intérprete"_s, u"Género"_s }, { 260, 160, 140 } },
        .edit =
            [](kit::TXBrowse* grid) {
                // Editing from the results opens the discs form in change mode on the grid's disc,
                // with no menu to refresh.
                itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Discs), grid, u"edt"_s, nullptr);
            },
        .counterTakesLabel = true,
        .imageEntry = u"REFRESHMUIMAGE"_s,
    };
    return search;
}

} // namespace

std::vector<itemsearch::Row> MUWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(discsSearch(), tab, text);
}

bool MUENCONTRADOS(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(discsSearch(), rows); }

void MUBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    itemsearch::run(discsSearch(), grid, menu, tab, preTyped, label);
}

// The entry is given the accessor itself, so the description is built only when first needed.
void registerDiscsSearchEntries() { itemsearch::defineSearchEntry(u"MUBUSCAR"_s, discsSearch); }
