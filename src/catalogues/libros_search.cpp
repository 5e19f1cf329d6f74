#include "catalogues/libros_search.h"

#include "catalogues/catalogue.h"
#include "catalogues/libros.h"
#include "catalogues/libros_form.h"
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
    enum Test { Contains, Year, Date } test;
};

// One per order tab of the books window, in its order.
const TabSearch kTabs[] = {
    { u"Introduzca el Título del Libro", u"Título:", 60, "LITITULO", TabSearch::Contains },
    { u"Introduzca el Título Original del Libro", u"Título Original:", 60, "LITITORIG", TabSearch::Contains },
    { u"Introduzca el Código del Libro", u"Código:", 10, "LICODIGO", TabSearch::Contains },
    { u"Introduzca el Autor del Libro", u"Autor:", 30, "LIAUTOR", TabSearch::Contains },
    { u"Introduzca la Materia del Libro", u"Materia:", 30, "LIMATERIA", TabSearch::Contains },
    { u"Introduzca el Propietario del Libro", u"Propietario:", 40, "LIPROPIET", TabSearch::Contains },
    { u"Introduzca la Ubicación del Libro", u"Ubicación:", 60, "LIUBICACI", TabSearch::Contains },
    { u"Introduzca el Editor del Libro", u"Editor:", 30, "LIEDITOR", TabSearch::Contains },
    { u"Introduzca el Año de Edición del Libro", u"Año de Edición:", 4, "LIANOEDIC", TabSearch::Year },
    { u"Introduzca la Colección del Libro", u"Colección:", 40, "LICOLECC", TabSearch::Contains },
    { u"Introduzca la Fecha de Compra del Libro", u"Fch. Compra:", 0, "LIFCHADQ", TabSearch::Date },
    { u"Introduzca la Fecha de Préstamo del Libro", u"Fch. Préstamo:", 0, "LIFECHAPR", TabSearch::Date },
};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

itemsearch::Prompt booksSearchPrompt(int tab)
{
    if (tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& t = kTabs[tab - 1];
    return { QString::fromUtf16(t.line), QString::fromUtf16(t.label), t.width };
}

std::vector<itemsearch::Row> LIWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("LI");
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
    // The original-title search shows the original title first.
    const QString first = tab == 2 ? u"LITITORIG"_s : u"LITITULO"_s;
    return itemsearch::scan(*t, QString::fromLatin1(s.field), test, { first, u"LIAUTOR"_s, u"LIMATERIA"_s });
}

bool LIENCONTRADOS(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("LI");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Título"_s, u"Autor"_s, u"Materia"_s }, { 260, 160, 140 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) { LIFORM(grid, u"edt"_s, nullptr); });
}

void LIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped)
{
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = booksCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("LI");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;

    const itemsearch::Prompt prompt = booksSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        const std::optional<QString> text = itemsearch::askValue(u"Búsqueda de Libros"_s, prompt, preTyped);
        if (text) {
            std::vector<itemsearch::Row> rows;
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = LIWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ningún libro."_s);
                (void)t->goTo(start);
            } else {
                LIENCONTRADOS(rows);
            }
        }
    }

    catalogue::selectTab(desc, grid, tab, menu);
    if (menu)
        callEntry(u"REFRESHLIIMAGE"_s);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void registerBooksSearchEntries()
{
    defineEntry(u"LIBUSCAR"_s, [](const QVariantList& args) {
        LIBUSCAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString());
        return QVariant();
    });
}
