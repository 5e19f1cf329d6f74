#include "catalogues/videos_search.h"

#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/videos.h"
#include "platform/dbf/numtext.h"

#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

using itemsearch::equalsTest;

// The year tab: the text is contained in the stored year written
// right-aligned in four characters, as the year's order writes it.
itemsearch::FieldTest yearContainsTest(const QString& text)
{
    const std::string wanted = text.toStdString();
    return [wanted](std::string_view field) {
        if (wanted.empty())
            return false;
        return dbf::str(dbf::val(field), 4, 0).find(wanted) != std::string::npos;
    };
}

// One per order tab of the videos window, in its order.
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Título del Vídeo", u"Título:", 60, "VITITULO" },
    { u"Introduzca el Título original del Vídeo", u"Título original:", 60, "VIORIGINAL" },
    { u"Introduzca el Código del Vídeo", u"Código:", 10, "VINUMERO" },
    { u"Introduzca la Materia del Vídeo", u"Materia:", 30, "VIMATERIA" },
    { u"Introduzca el Propietario del Vídeo", u"Propietario:", 40, "VIPROPIET" },
    { u"Introduzca la Ubicación del Vídeo", u"Ubicación:", 60, "VIUBICACI" },
    { u"Introduzca el Director del Vídeo", u"Director:", 30, "VIDIRECTOR" },
    { u"Introduzca el Actor principal del Vídeo", u"Actor:", 30, "VIACTOR" },
    { u"Introduzca la Actriz principal del Vídeo", u"Actriz:", 30, "VIACTRIZ" },
    { u"Introduzca el Editor del Vídeo", u"Editor:", 30, "VIPRODUCT" },
    { u"Introduzca el Año de Edición del Vídeo", u"Año de Edición:", 4, "VIANYO", yearContainsTest },
    { u"Introduzca la Colección del Vídeo", u"Colección:", 40, "VICOLECC" },
    { u"Introduzca la Fecha de Compra del Vídeo", u"Fch. Compra:", 0, "VIFCHADQ", equalsTest },
    { u"Introduzca la Fecha de Préstamo del Vídeo", u"Fch. Préstamo:", 0, "VIFCHPRES", equalsTest },
};

const itemsearch::Search& videosSearch()
{
    static const itemsearch::Search search {
        .area = "VI",
        .catalogue = videosCatalogue,
        .title = u"Búsqueda de Vídeos"_s,
        .notFound = u"No se ha encontrado ningún video."_s,
        .tabs = kTabs,
        .columns = { u"VITITULO"_s, u"VIMATERIA"_s, u"VIDIRECTOR"_s },
        .results = { { u"Título"_s, u"Materia"_s, u"Director"_s }, { 260, 160, 140 } },
        .edit =
            [](kit::TXBrowse* grid) {
                itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Videos), grid, u"edt"_s, nullptr);
            },
        .counterTakesLabel = true,
        .imageEntry = u"REFRESHVIIMAGE"_s,
    };
    return search;
}

} // namespace

std::vector<itemsearch::Row> VIWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(videosSearch(), tab, text);
}

bool VIEJEMPLARES(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(videosSearch(), rows); }

void VIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    itemsearch::run(videosSearch(), grid, menu, tab, preTyped, label);
}

void registerVideosSearchEntries() { itemsearch::defineSearchEntry(u"VIBUSCAR"_s, videosSearch); }
