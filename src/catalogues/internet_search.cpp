#include "catalogues/internet_search.h"

#include "catalogues/catalogue.h"
#include "catalogues/internet.h"
#include "catalogues/internet_form.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TabSearch {
    const char16_t* line;
    const char16_t* label;
    int width; // 0: a date
    const char* field;
};

// One per order tab of the window, in its order. Every tab tests whether the
// field's stored text holds the value: ratings as their one digit, the visit
// date as its "yyyymmdd".
const TabSearch kTabs[] = {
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
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

itemsearch::Prompt internetSearchPrompt(int tab)
{
    if (tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& t = kTabs[tab - 1];
    return { QString::fromUtf16(t.line), QString::fromUtf16(t.label), t.width };
}

std::vector<itemsearch::Row> INWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("IN");
    if (!t || tab < 1 || tab > kTabCount)
        return {};
    return itemsearch::scan(*t, QString::fromLatin1(kTabs[tab - 1].field), itemsearch::containsTest(text),
        { u"INNOMBRE"_s, u"INMATERIA"_s, u"INDIRECC"_s });
}

bool INENCONTRADOS(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("IN");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Nombre"_s, u"Materia"_s, u"Descripción"_s }, { 160, 160, 240 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) { INFORM(grid, u"edt"_s, nullptr); });
}

void INBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    (void)label;
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = internetCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("IN");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;

    const itemsearch::Prompt prompt = internetSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        const std::optional<QString> text
            = itemsearch::askValue(u"Búsqueda de Direcciones"_s, prompt, prompt.isDate() ? QString() : preTyped);
        if (text) {
            std::vector<itemsearch::Row> rows;
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = INWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ninguna dirección de internet."_s);
                (void)t->goTo(start);
            } else {
                INENCONTRADOS(rows);
            }
        }
    }

    catalogue::selectTab(desc, grid, tab, menu);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void registerInternetSearchEntries()
{
    defineEntry(u"INBUSCAR"_s, [](const QVariantList& args) {
        INBUSCAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}
