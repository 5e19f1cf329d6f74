#include "catalogues/discos_search.h"

#include "catalogues/catalogue.h"
#include "catalogues/discos.h"
#include "catalogues/discos_form.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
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
    enum Test { Contains, Year, Date } test;
};

// One per order tab of the discs window, in its order.
const TabSearch kTabs[] = {
    { u"Introduzca el Título del Disco", u"Título:", 60, "MUTITULO", TabSearch::Contains },
    { u"Introduzca el Código del Disco", u"Código:", 10, "MUCODIGO", TabSearch::Contains },
    { u"Introduzca el Intérprete del Disco", u"Intérprete:", 40, "MUAUTOR", TabSearch::Contains },
    { u"Introduzca el Género del Disco", u"Género:", 30, "MUMATERIA", TabSearch::Contains },
    { u"Introduzca el Compositor del Disco", u"Compositor:", 40, "MUAUTOR2", TabSearch::Contains },
    { u"Introduzca el Director del Disco", u"Director:", 40, "MUDIRECTOR", TabSearch::Contains },
    { u"Introduzca el Propietario del Disco", u"Propietario:", 40, "MUPROPIET", TabSearch::Contains },
    { u"Introduzca la ubicación del Disco", u"Ubicación:", 40, "MUUBICACI", TabSearch::Contains },
    { u"Introduzca el Editor del Disco", u"Editor:", 40, "MUEDITOR", TabSearch::Contains },
    { u"Introduzca el Año de Edición del Disco", u"Año de Edición:", 4, "MUANOEDIC", TabSearch::Year },
    { u"Introduzca la Colección del Disco", u"Colección:", 40, "MUCOLECC", TabSearch::Contains },
    { u"Introduzca la Fecha de Compra del Disco", u"Fch. Compra:", 0, "MUFCHADQ", TabSearch::Date },
    { u"Introduzca la Fecha de Préstamo del Disco", u"Fch. Préstamo:", 0, "MUFCHPRES", TabSearch::Date },
};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

itemsearch::Prompt discsSearchPrompt(int tab)
{
    if (tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& t = kTabs[tab - 1];
    return { QString::fromUtf16(t.line), QString::fromUtf16(t.label), t.width };
}

std::vector<itemsearch::Row> MUWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("MU");
    if (!t || tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& s = kTabs[tab - 1];
    itemsearch::FieldTest test;
    switch (s.test) {
    case TabSearch::Contains:
        test = itemsearch::containsTest(text);
        break;
    case TabSearch::Year:
        test = itemsearch::numberEqualsTest(text);
        break;
    case TabSearch::Date:
        test = itemsearch::equalsTest(text);
        break;
    }
    return itemsearch::scan(*t, QString::fromLatin1(s.field), test, { u"MUTITULO"_s, u"MUAUTOR"_s, u"MUMATERIA"_s });
}

bool MUENCONTRADOS(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("MU");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Título"_s, u"Intérprete"_s, u"Género"_s }, { 260, 160, 140 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) { MUFORM(grid, u"edt"_s, nullptr); });
}

void MUBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = discsCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("MU");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    const EditGuard editing;
    TApplication* app = OAPP();

    const itemsearch::Prompt prompt = discsSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        // A pre-typed letter does not start a date.
        const QString typed = prompt.isDate() ? QString() : preTyped;
        const std::optional<QString> text = itemsearch::askValue(u"Búsqueda de Discos"_s, prompt, typed);
        if (text) {
            std::vector<itemsearch::Row> rows;
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = MUWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ningún disco."_s);
                (void)t->goTo(start);
            } else {
                MUENCONTRADOS(rows);
            }
        }
    }

    catalogue::selectTab(desc, grid, tab, nullptr);
    if (menu) {
        REFRESHCONT(menu, u"MU"_s, label.isEmpty() ? desc.label : label);
        callEntry(u"REFRESHMUIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerDiscsSearchEntries()
{
    defineEntry(u"MUBUSCAR"_s, [](const QVariantList& args) {
        MUBUSCAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}
