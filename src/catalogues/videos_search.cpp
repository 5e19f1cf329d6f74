#include "catalogues/videos_search.h"

#include "catalogues/catalogue.h"
#include "catalogues/videos.h"
#include "catalogues/videos_form.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/numtext.h"
#include "platform/dbf/table.h"
#include "platform/kit/progress.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tvmenu.h"

#include <QGuiApplication>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TabSearch {
    const char16_t* line;
    const char16_t* label;
    int width; // 0: a date
    const char* field;
    enum Test { Contains, Year, Date } test;
};

// One per order tab of the videos window, in its order.
const TabSearch kTabs[] = {
    { u"Introduzca el Título del Vídeo", u"Título:", 60, "VITITULO", TabSearch::Contains },
    { u"Introduzca el Título original del Vídeo", u"Título original:", 60, "VIORIGINAL", TabSearch::Contains },
    { u"Introduzca el Código del Vídeo", u"Código:", 10, "VINUMERO", TabSearch::Contains },
    { u"Introduzca la Materia del Vídeo", u"Materia:", 30, "VIMATERIA", TabSearch::Contains },
    { u"Introduzca el Propietario del Vídeo", u"Propietario:", 40, "VIPROPIET", TabSearch::Contains },
    { u"Introduzca la Ubicación del Vídeo", u"Ubicación:", 60, "VIUBICACI", TabSearch::Contains },
    { u"Introduzca el Director del Vídeo", u"Director:", 30, "VIDIRECTOR", TabSearch::Contains },
    { u"Introduzca el Actor principal del Vídeo", u"Actor:", 30, "VIACTOR", TabSearch::Contains },
    { u"Introduzca la Actriz principal del Vídeo", u"Actriz:", 30, "VIACTRIZ", TabSearch::Contains },
    { u"Introduzca el Editor del Vídeo", u"Editor:", 30, "VIPRODUCT", TabSearch::Contains },
    { u"Introduzca el Año de Edición del Vídeo", u"Año de Edición:", 4, "VIANYO", TabSearch::Year },
    { u"Introduzca la Colección del Vídeo", u"Colección:", 40, "VICOLECC", TabSearch::Contains },
    { u"Introduzca la Fecha de Compra del Vídeo", u"Fch. Compra:", 0, "VIFCHADQ", TabSearch::Date },
    { u"Introduzca la Fecha de Préstamo del Vídeo", u"Fch. Préstamo:", 0, "VIFCHPRES", TabSearch::Date },
};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));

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

template <class T> T* widgetArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

} // namespace

itemsearch::Prompt videosSearchPrompt(int tab)
{
    if (tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& t = kTabs[tab - 1];
    return { QString::fromUtf16(t.line), QString::fromUtf16(t.label), t.width };
}

std::vector<itemsearch::Row> VIWILDSEEK(int tab, const QString& text)
{
    dbf::Table* t = data::workAreas().find("VI");
    if (!t || tab < 1 || tab > kTabCount)
        return {};
    const TabSearch& s = kTabs[tab - 1];
    itemsearch::FieldTest test;
    switch (s.test) {
    case TabSearch::Contains:
        test = itemsearch::containsTest(text);
        break;
    case TabSearch::Year:
        test = yearContainsTest(text);
        break;
    case TabSearch::Date:
        test = itemsearch::equalsTest(text);
        break;
    }
    return itemsearch::scan(*t, QString::fromLatin1(s.field), test, { u"VITITULO"_s, u"VIMATERIA"_s, u"VIDIRECTOR"_s });
}

bool VIEJEMPLARES(const std::vector<itemsearch::Row>& rows)
{
    dbf::Table* t = data::workAreas().find("VI");
    if (!t)
        return false;
    return itemsearch::showResults(rows, { { u"Título"_s, u"Materia"_s, u"Director"_s }, { 260, 160, 140 } }, *t,
        u"TITULO"_s, [](kit::TXBrowse* grid) { VIFORM(grid, u"edt"_s, nullptr); });
}

void VIBUSCAR(kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped, const QString& label)
{
    // A letter typed with Ctrl or Alt held is a shortcut, not the start of a
    // search.
    if (!preTyped.isEmpty() && (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const catalogue::Catalogue& desc = videosCatalogue();
    if (catalogue::emptyGuard(desc))
        return;
    dbf::Table* t = data::workAreas().find("VI");
    if (!t)
        return;
    const std::uint32_t start = t->recno();
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;

    const itemsearch::Prompt prompt = videosSearchPrompt(tab);
    if (!prompt.line.isEmpty()) {
        const std::optional<QString> text = itemsearch::askValue(u"Búsqueda de Vídeos"_s, prompt, preTyped);
        if (text) {
            std::vector<itemsearch::Row> rows;
            kit::MSGRUN(u"Realizando la búsqueda..."_s, app ? app->cVersion : QString(),
                [&] { rows = VIWILDSEEK(tab, *text); });
            if (rows.empty()) {
                MSGSTOP(u"No se ha encontrado ningún video."_s);
                (void)t->goTo(start);
            } else {
                VIEJEMPLARES(rows);
            }
        }
    }

    catalogue::selectTab(desc, grid, tab, nullptr);
    if (menu) {
        REFRESHCONT(menu, desc.alias, label.isEmpty() ? desc.label : label);
        callEntry(u"REFRESHVIIMAGE"_s);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void registerVideosSearchEntries()
{
    defineEntry(u"VIBUSCAR"_s, [](const QVariantList& args) {
        VIBUSCAR(widgetArg<kit::TXBrowse>(args, 0), widgetArg<ui::TVMenu>(args, 1), args.value(2).toInt(),
            args.value(3).toString(), args.value(4).toString());
        return QVariant();
    });
}
