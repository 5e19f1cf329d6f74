#include "catalogues/canciones_search.h"

#include "catalogues/canciones.h"
#include "catalogues/canciones_form.h"

using namespace Qt::Literals::StringLiterals;

namespace songs {

namespace {

// One per order tab of the songs window, in its order; no tab searches the
// titles. Every tab matches when the field contains the text.
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Título de la Canción", u"Título:", 60, "CATITULO" },
    { u"Introduzca el Intérprete de la Canción", u"Intérprete:", 40, "CAINTERP" },
    { u"Introduzca el Compositor de la Canción", u"Compositor:", 40, "CAAUTOR" },
    { u"Introduzca el Género de la Canción", u"Género:", 30, "CAMATERIA" },
    { u"Introduzca la Duración de la Canción", u"Duración:", 10, "CADURACC" },
};

const itemsearch::Search& songsSearch()
{
    static const itemsearch::Search search {
        .area = "CN",
        .catalogue = songsCatalogue,
        .title = u"Búsqueda de Canciones"_s,
        .notFound = u"No se ha encontrado ninguna canción."_s,
        .tabs = kTabs,
        .noTabIsFirst = true,
        .columns = { u"CATITULO"_s, u"CAAUTOR"_s, u"CAMATERIA"_s },
        .results = { { u"Título"_s, u"Compositor"_s, u"Género"_s }, { 260, 160, 140 } },
        .edit =
            [](kit::TXBrowse* grid) {
                CNFORM(u"edt"_s, { grid, nullptr, nullptr, {} });
            },
        .counterTakesLabel = true,
    };
    return search;
}

} // namespace

std::vector<itemsearch::Row> CNWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(songsSearch(), tab, text);
}

bool CNENCONTRADOS(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(songsSearch(), rows); }

void CNBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    itemsearch::run(songsSearch(), grid, menu, tab, preTyped, label);
}

void registerSongsSearchEntries() { itemsearch::defineSearchEntry(u"CNBUSCAR"_s, songsSearch); }

} // namespace songs
