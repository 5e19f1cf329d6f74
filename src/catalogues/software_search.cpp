#include "catalogues/software_search.h"

#include "catalogues/catalogue.h"
#include "catalogues/software.h"
#include "catalogues/software_form.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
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

// One per order tab of the software window, in its order. Text tabs match
// when the field contains the text; date tabs when the date equals it.
const TabSearch kTabs[] = {
    { u"Introduzca el Nombre del Software", u"Nombre:", 60, "SOTITULO" },
    { u"Introduzca el Código del Software", u"Código:", 10, "SOCODIGO" },
    { u"Introduzca la Materia del Software", u"Materia:", 30, "SOMATERIA" },
    { u"Introduzca el Propietario del Software", u"Propietario:", 40, "SOPROPIET" },
    { u"Introduzca la Ubicación del Software", u"Ubicación:", 60, "SOGUARDADO" },
    { u"Introduzca la Compañía del Software", u"Compañia:", 40, "SOEDITOR" },
    { u"Introduzca la Fecha de Compra del Software", u"Fch. Compra:", 0, "SOFCHCOMP" },
    { u"Introduzca la Fecha de Préstamo del Software", u"Fch. Préstamo:", 0, "SOFECHA" },
};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

// How much of the description a result shows.
constexpr qsizetype kDescriptionShown = 30;

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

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
        (void)t.goBottom(), (void)t.skip(1);
    else
        (void)t.goTo(keep);
}

} // namespace

itemsearch::Prompt softwareSearchPrompt(int tab)
{
    if (tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& t = kTabs[tab - 1];
    return { QString::fromUtf16(t.line), QString::fromUtf16(t.label), t.width };
}

std::vector<itemsearch::Row> SOWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("SO");
    if (!t || tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& s = kTabs[tab - 1];
    const itemsearch::FieldTest test = s.width == 0 ? itemsearch::equalsTest(text) : itemsearch::containsTest(text);
    std::vector<itemsearch::Row> rows
        = itemsearch::scan(*t, QString::fromLatin1(s.field), test, { u"SOTITULO"_s, u"SOMATERIA"_s, QString() });
    fillDescriptions(*t, rows);
    return rows;
}

bool SOENCONTRADOS(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("SO");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Nombre"_s, u"Materia"_s, u"Descripción"_s }, { 160, 160, 240 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) { SOFORM(grid, u"edt"_s, nullptr); });
}

void SOBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    (void)label; // the counter is written with the description's label, which is the same
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = softwareCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("SO");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;

    const itemsearch::Prompt prompt = softwareSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        const std::optional<QString> text = itemsearch::askValue(u"Búsqueda de Software"_s, prompt, preTyped);
        if (text) {
            std::vector<itemsearch::Row> rows;
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = SOWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ningún software."_s);
                (void)t->goTo(start);
            } else {
                SOENCONTRADOS(rows);
            }
        }
    }

    catalogue::selectTab(desc, grid, tab, menu);
    if (menu)
        callEntry(u"REFRESHSOIMAGE"_s);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void registerSoftwareSearchEntries()
{
    defineEntry(u"SOBUSCAR"_s, [](const QVariantList& args) {
        SOBUSCAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}
