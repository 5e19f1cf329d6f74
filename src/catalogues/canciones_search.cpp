#include "catalogues/canciones_search.h"

#include "catalogues/canciones.h"
#include "catalogues/canciones_form.h"
#include "catalogues/catalogue.h"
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

namespace songs {

namespace {

struct TabSearch {
    const char16_t* line;
    const char16_t* label;
    int width;
    const char* field;
};

// One per order tab of the songs window, in its order; no tab searches the
// titles.
const TabSearch kTabs[] = {
    { u"Introduzca el Título de la Canción", u"Título:", 60, "CATITULO" },
    { u"Introduzca el Intérprete de la Canción", u"Intérprete:", 40, "CAINTERP" },
    { u"Introduzca el Compositor de la Canción", u"Compositor:", 40, "CAAUTOR" },
    { u"Introduzca el Género de la Canción", u"Género:", 30, "CAMATERIA" },
    { u"Introduzca la Duración de la Canción", u"Duración:", 10, "CADURACC" },
};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

const TabSearch* tabSearch(int tab)
{
    if (tab < 0 || tab > kTabCount)
        return nullptr;
    return &kTabs[tab == 0 ? 0 : tab - 1];
}

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

itemsearch::Prompt songsSearchPrompt(int tab)
{
    const TabSearch* s = tabSearch(tab);
    if (!s)
        return {};
    return { QString::fromUtf16(s->line), QString::fromUtf16(s->label), s->width };
}

std::vector<itemsearch::Row> CNWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("CN");
    const TabSearch* s = tabSearch(tab);
    if (!t || !s)
        return {};
    return itemsearch::scan(*t, QString::fromLatin1(s->field), itemsearch::containsTest(text),
        { u"CATITULO"_s, u"CAAUTOR"_s, u"CAMATERIA"_s });
}

bool CNENCONTRADOS(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("CN");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Título"_s, u"Compositor"_s, u"Género"_s }, { 260, 160, 140 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) {
            CNFORM(u"edt"_s, { grid, nullptr, nullptr, {} });
        });
}

void CNBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = songsCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("CN");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    const EditGuard counted;

    const itemsearch::Prompt prompt = songsSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        const std::optional<QString> text = itemsearch::askValue(u"Búsqueda de Canciones"_s, prompt, preTyped);
        if (text) {
            std::vector<itemsearch::Row> rows;
            TApplication* app = OAPP();
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = CNWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ninguna canción."_s);
                (void)t->goTo(start);
            } else {
                CNENCONTRADOS(rows);
            }
        }
    }

    // The order of the tab again (no tab, as in the picker, keeps the order
    // there is); the counter only for the window's own menu.
    catalogue::selectTab(desc, grid, tab, nullptr);
    if (menu)
        REFRESHCONT(menu, desc.alias, label.isEmpty() ? desc.label : label);
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
}

void registerSongsSearchEntries()
{
    defineEntry(u"CNBUSCAR"_s, [](const QVariantList& args) {
        CNBUSCAR(objectArg<kit::TXBrowse>(args, 0), objectArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}

} // namespace songs
