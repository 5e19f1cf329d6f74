#include "catalogues/software_search.h"

#include "catalogues/itemform/catalogueforms.h"
#include "catalogues/software.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using itemsearch::equalsTest;

// One per order tab of the software window, in its order. Text tabs match
// when the field contains the text; date tabs when the date equals it.
const itemsearch::Tab kTabs[] = {
    { u"Introduzca el Nombre del Software", u"Nombre:", 60, "SOTITULO" },
    { u"Introduzca el Código del Software", u"Código:", 10, "SOCODIGO" },
    { u"Introduzca la Materia del Software", u"Materia:", 30, "SOMATERIA" },
    { u"Introduzca el Propietario del Software", u"Propietario:", 40, "SOPROPIET" },
    { u"Introduzca la Ubicación del Software", u"Ubicación:", 60, "SOGUARDADO" },
    { u"Introduzca la Compañía del Software", u"Compañia:", 40, "SOEDITOR" },
    { u"Introduzca la Fecha de Compra del Software", u"Fch. Compra:", 0, "SOFCHCOMP", equalsTest },
    { u"Introduzca la Fecha de Préstamo del Software", u"Fch. Préstamo:", 0, "SOFECHA", equalsTest },
};

// How much of the description a result shows.
constexpr qsizetype kDescriptionShown = 30;

// The description of each row: the memo is read from its record, since the
// scan sees only the memo's block number.
void fillDescriptions(dbf::Table& t, std::vector<itemsearch::Row>& rows)
{
    if (rows.empty())
        return;
    const bool atEnd = t.eof();
    const std::uint32_t keep = t.recno();
    for (itemsearch::Row& row : rows) {
        if (!t.goTo(row.recno).ok())
            continue;
        auto memo = t.memo("SODESCRI");
        if (!memo.ok())
            continue;
        QString text = kit::fromAnsi(*memo);
        text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
        row.third = text.left(kDescriptionShown);
    }
    if (atEnd)
        // Only read since: nothing to write, so these cannot fail.
        (void)t.goBottom(), (void)t.skip(1);
    else
        (void)t.goTo(keep);
}

const itemsearch::Search& softwareSearch()
{
    // The counter is written with the description's label, which is the
    // same as the caller's.
    static const itemsearch::Search search {
        .area = "SO",
        .catalogue = softwareCatalogue,
        .title = u"Búsqueda de Software"_s,
        .notFound = u"No se ha encontrado ningún software."_s,
        .tabs = kTabs,
        .columns = { u"SOTITULO"_s, u"SOMATERIA"_s, QString() },
        .results = { { u"Nombre"_s, u"Materia"_s, u"Descripción"_s }, { 160, 160, 240 } },
        .edit =
            [](kit::TXBrowse* grid) {
                itemform::openForm(itemform::catalogueForm(itemform::ItemKind::Software), grid, u"edt"_s, nullptr);
            },
        .completeRows = fillDescriptions,
        .imageEntry = u"REFRESHSOIMAGE"_s,
    };
    return search;
}

} // namespace

itemsearch::Prompt softwareSearchPrompt(int tab) { return itemsearch::promptOf(softwareSearch(), tab); }

std::vector<itemsearch::Row> SOWILDSEEK(int tab, const QString& text)
{
    return itemsearch::wildSeek(softwareSearch(), tab, text);
}

bool SOENCONTRADOS(const std::vector<itemsearch::Row>& rows) { return itemsearch::showFound(softwareSearch(), rows); }

void SOBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    itemsearch::run(softwareSearch(), grid, menu, tab, preTyped, label);
}

void registerSoftwareSearchEntries() { itemsearch::defineSearchEntry(u"SOBUSCAR"_s, softwareSearch); }
