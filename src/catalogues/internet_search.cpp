/*
 * Binds the internet-address catalogue to the generic catalogue search. One static Search
 * description, built on first use, holds the nine tab prompts, the three result columns and an
 * edit action that opens the form in "edt" mode. Every entry point here passes that description to
 * the matching itemsearch function: INWILDSEEK scans, INENCONTRADOS shows the rows and INBUSCAR
 * runs the whole dialog.
 */
#include "catalogues/internet_search.h"

#include "catalogues/internet.h"
#include "catalogues/internet_form.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One per order tab of the window, in its order. Every tab tests whether the
// field's stored text holds the value: ratings as their one digit, the visit
// date as its "yyyymmdd".
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Título de la Dirección", u"Título:", 60, "INNOMBRE" },
    { u"Introduzca el Código de la Dirección", u"Código:", 10, "INCODIGO" },
    { u"Introduzca la Materia de la Dirección", u"Materia:", 30, "INMATERIA" },
    { u"Introduzca la Dirección web", u"Dirección:", 60, "INDIRECC" },
    { u"Introduzca la Valoración de Diseño de la Dirección", u"V. Diseño:", 1, "INDISENO" },
    { u"Introduzca la Valoración de Contenido de la Dirección", u"V. Contenido:", 1, "INCONTENI" },
    { u"Introduzca la Valoración Global de la Dirección", u"V. Global:", 1, "INVALORAC" },
    { u"Introduzca la Fecha de Visita de la Dirección", u"Fecha de Visita:", 0, "INFCHVIS" },
    { u"Introduzca el Servicio de la Dirección", u"Servicio:", 6, "INSERVIC" },
};

// The tabs refer to kTabs, so its order must follow the window's order tabs. The edit action
// passes no menu, so an edit from the results list does not refresh the window counter.
const itemsearch::Search& internetSearch()
{
    static const itemsearch::Search search {
        .area = "IN",
        .catalogue = internetCatalogue,
        .title = u"Búsqueda de Direcciones"_s,
        .notFound = u"No se ha encontrado ninguna dirección de internet."_s,
        .tabs = kTabs,
        .columns = { u"INNOMBRE"_s, u"INMATERIA"_s, u"INDIRECC"_s },
        .results = { { u"Nombre"_s, u"Materia"_s, u"Descripción"_s }, { 160, 160, 240 } },
        .edit = [](kit::TXBrowse* grid) { INFORM(grid, u"edt"_s, nullptr); },
    };
    return search;
}

} // namespace

// `tab` is 1-based, as the header describes; the scan itself is itemsearch::wildSeek over the
// shared description.
std::vector<itemsearch::Row> INWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(internetSearch(), tab, text);
}

bool INENCONTRADOS(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(internetSearch(), rows); }

void INBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    itemsearch::run(internetSearch(), grid, menu, tab, preTyped, label);
}

// The entry is given the accessor, not a copy of the description.
void registerInternetSearchEntries() { itemsearch::defineSearchEntry(u"INBUSCAR"_s, internetSearch); }
