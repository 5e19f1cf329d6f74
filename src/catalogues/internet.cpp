#include "catalogues/internet.h"

#include "catalogues/internet_delete.h"
#include "catalogues/internet_form.h"
#include "catalogues/internet_search.h"
#include "datacmd/areas.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/xbrowse.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;

namespace {

QVariant widgetArg(QObject* object) { return QVariant::fromValue(object); }

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

// A text field of the current address without trailing blanks; empty when
// the table is not open or stands on no record.
QString currentText(const char* field)
{
    dbf::Table* t = data::workAreas().find("IN");
    if (!t || t->eof())
        return {};
    return kit::fromAnsi(dbf::trimRight(t->text(field)));
}

Catalogue makeInternet()
{
    Catalogue s = collection({
        .name = u"INTERNET"_s,
        .alias = u"IN"_s,
        .label = u"Internet: "_s,
        .title = u"Gestión de Direcciones de Internet"_s,
        .titleBitmap = u"BB_INTERNET"_s,
        .emptyMessage = u"No hay ninguna dirección registrada."_s,
        .titleField = u"INNOMBRE"_s,
    });
    s.passLabel = true;
    s.menuHeight = 175;

    using K = ColumnKind;
    using C = Column;
    s.columns = {
        C::of(u"Código"_s, u"INCODIGO"_s, 70),
        C::of(u"Título"_s, u"INNOMBRE"_s, 139),
        C::of(u"Materia"_s, u"INMATERIA"_s, 170),
        C::of(u"Dirección web"_s, u"INDIRECC"_s, 157),
        C::of(u"V.Diseño"_s, u"INDISENO"_s, 23, K::Number, 1),
        C::of(u"V.Contenido"_s, u"INCONTENI"_s, 23, K::Number, 1),
        C::of(u"V.Global"_s, u"INVALORAC"_s, 24, K::Number, 1),
        C::of(u"Idioma"_s, u"INIDIOMAC"_s, 70),
        C::of(u"Fch.Visita"_s, u"INFCHVIS"_s, 59, K::Date),
        C::of(u"E-mail"_s, u"INEMAIL"_s, 130),
        C::of(u"Servicio"_s, u"INSERVIC"_s, 46),
    };

    using I = MenuItem;
    s.items = commandMenu({
        .addCaption = u"Nueva"_s,
        .lowerCaseBitmaps = true,
        .own = {
            I::actionItem(
                u"Copiar dirección"_s, u"16_copiar"_s,
                [](const CommandContext& c) { INCOPY(c.grid, QGuiApplication::clipboard()); }, true),
            I::actionItem(
                u"Visitar sitio web"_s, u"16_internet"_s,
                [](const CommandContext&) { internet::visitAddress(currentText("INDIRECC")); }, true),
            I::actionItem(
                u"Enviar e-mail"_s, u"16_email"_s,
                [](const CommandContext&) { internet::writeMail(currentText("INEMAIL")); }, true),
        },
    });

    // The exchange file's commands live with the exchange module and are
    // reached by name; each checks what it needs itself.
    SecondMenu exchange;
    exchange.title = u"Importar y Exportar"_s;
    exchange.top = 180;
    exchange.height = 150;
    exchange.items = {
        I::separator(),
        I::actionItem(
            u"Exportar a archivo .KVR"_s, u"16_EXPORT"_s, [](const CommandContext&) { callEntry(u"INEXPORT"_s); },
            false),
        I::actionItem(
            u"Importar desde archivo .KVR"_s, u"16_IMPORT"_s,
            [](const CommandContext& c) {
                callEntry(u"INIMPORT"_s, { widgetArg(c.window), widgetArg(c.grid) });
            },
            false),
    };
    s.secondMenu = std::move(exchange);

    s.tabs = {
        { u" Título "_s, u"TITULO"_s },
        { u" Código "_s, u"CODIGO"_s },
        { u" Materia "_s, u"MATERIA"_s },
        { u" Dirección "_s, u"DIRECCION"_s },
        { u" V.Diseño "_s, u"VDISENO"_s },
        { u" V.Contenido "_s, u"VCONTENIDO"_s },
        { u" V.Global "_s, u"VGLOBAL"_s },
        { u" Fch.Visita "_s, u"FCHVISITA"_s },
        { u" Servicio "_s, u"SERVICIO"_s },
    };
    return s;
}

} // namespace

const Catalogue& internetCatalogue() { return describedOnce<makeInternet, registerInternetEntries>(); }

void INCOPY(kit::TXBrowse* grid, QClipboard* clipboard)
{
    if (emptyGuard(internetCatalogue()))
        return;
    if (clipboard)
        clipboard->setText(currentText("INDIRECC"));
    MSGINFO(u"Dirección copiada al portapapeles."_s);
    if (grid)
        grid->setFocus();
}

namespace internet {

// The window's and the form's commands open their fields by the rule every
// address of the program follows.
bool visitAddress(const QString& address) { return GOWEB(address); }

bool writeMail(const QString& address) { return GOMAIL(address); }

} // namespace internet

void registerInternetEntries()
{
    registerInternetFormEntries();
    registerInternetDeleteEntries();
    registerInternetSearchEntries();
    defineEntry(u"INCOPY"_s, [](const QVariantList& args) {
        INCOPY(objectArg<kit::TXBrowse>(args, 0), objectArg<QClipboard>(args, 1));
        return QVariant();
    });
}
