#include "catalogues/prestamos.h"

#include "data/catalogues.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/xbrowse.h"
#include "shell/brwconfig.h"
#include "shell/causes.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "ui/tfsdi.h"
#include "ui/tvmenu.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;
using namespace catalogue;
using loanbook::ItemType;

namespace {

const QString kName = u"NOTAS"_s;
const QString kEmpty = u"No hay ningún préstamo registrado."_s;

// The loan book's type column shows the lending catalogue's own bitmap
// (named in capitals, as the loan book has always named it).
QString typeBitmap(const dbf::Table& t)
{
    const data::CatalogueDef* c = data::catalogueByLoanType(static_cast<int>(t.number("NOTIPO")));
    return c ? QString::fromUtf16(c->showItemsBitmap).toUpper() : QString();
}

// One page of the loan book: the loans of a catalogue that lends, under the
// kind letter of its publishers and collections ("L", "D", "V", "S").
Catalogue makeLoans(const data::CatalogueDef& k)
{
    Catalogue s;
    s.name = kName;
    s.kind = QString(QLatin1Char(k.houseKind));
    s.alias = u"NO"_s;
    s.prefix = u"NO"_s;
    s.label = QString::fromUtf16(k.loanLabel);
    s.title = u"Recordatorio de Préstamos"_s;
    s.titleBitmap = u"BB_NOTAS"_s;
    s.settingsPrefix = QString::fromUtf16(k.loanSettingsPrefix);
    s.emptyMessage = kEmpty;
    s.titleField = u"NOTITULO"_s;
    // No picture pane: the splitter holds this menu alone.
    s.menuHeight = 190;

    Column type = Column::of(u"Tipo"_s, u"NOTIPO"_s, 21, ColumnKind::Bitmap);
    type.bitmapOf = typeBitmap;
    s.columns = {
        type,
        Column::of(u"Fch.Préstamo"_s, u"NOFECHA"_s, 74, ColumnKind::Date),
        Column::of(u"Título"_s, u"NOTITULO"_s, 222),
        Column::of(u"Codigo"_s, u"NOCODIGO"_s, 70),
        Column::of(u"Destinatario"_s, u"NOAQUIEN"_s, 200),
    };

    using I = MenuItem;
    s.items = {
        I::separator(),
        I::action(u"Devolver"_s, u"16_DEVOLVER"_s, Command::Return),
        I::action(u"Imprimir"_s, u"16_IMPRIMIR"_s, Command::Print),
        I::inset(),
        I::entryItem(u"Configurar rejilla"_s, u"16_GRID"_s, u"NOREJILLA"_s, false),
        I::action(u"Salir"_s, u"16_SALIR"_s, Command::Close),
    };
    s.tabs = { { u" Titulo "_s, QString::fromLatin1(k.loanTag.data(), qsizetype(k.loanTag.size())) } };
    return s;
}

dbf::Table* notas() { return data::workAreas().find("NO"); }

bool check(const QString& where, const dbf::Status& status)
{
    if (status.ok())
        return true;
    kit::reportUnexpected(where, QString::fromStdString(status.toString()));
    return false;
}

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

// The open loan-book window, whatever its kind.
CatalogueWindow* loansWindow()
{
    CatalogueWindow* window = CatalogueWindow::open();
    return window && window->description().name == kName ? window : nullptr;
}

// What the window's grid does beyond the shared window: keys and double
// clicks record returns instead of opening a form.
void adaptWindow(CatalogueWindow* window)
{
    kit::TXBrowse* grid = window ? window->grid() : nullptr;
    if (!grid)
        return;
    QPointer<CatalogueWindow> self(window);
    grid->setOnKey([self](int vk) {
        if (self)
            NOTECLAS(vk, self->grid(), self->menu(), self->container(), self->description().label);
    });
    grid->setOnDoubleClick([self] {
        if (self)
            NODEVOLVER(self->grid(), self->menu(), self->description().label);
    });
}

} // namespace

const catalogue::Catalogue& loansCatalogue(const QString& kind)
{
    const auto& all = loanCatalogues();
    for (const Catalogue* loans : all)
        if (kind.compare(loans->kind, Qt::CaseInsensitive) == 0)
            return *loans;
    return *all.front();
}

const std::vector<const catalogue::Catalogue*>& loanCatalogues()
{
    // One page per catalogue that lends, in the order of its loan-book type.
    static const std::vector<Catalogue> pages = [] {
        std::vector<Catalogue> made;
        for (int type = 1; const data::CatalogueDef* c = data::catalogueByLoanType(type); ++type)
            made.push_back(makeLoans(*c));
        return made;
    }();
    static const std::vector<const Catalogue*> all = [] {
        std::vector<const Catalogue*> pointers;
        for (const Catalogue& page : pages)
            pointers.push_back(&page);
        return pointers;
    }();
    return all;
}

QString returnQuestion(ItemType type)
{
    switch (type) {
    case ItemType::Book:
        return u"¿Desea anotar la devolución de este Libro?"_s;
    case ItemType::Disc:
        return u"¿Desea anotar la devolución de este Disco?"_s;
    case ItemType::Video:
        return u"¿Desea anotar la devolución de este Vídeo?"_s;
    case ItemType::Software:
        return u"¿Desea anotar la devolución de este Software?"_s;
    }
    return {};
}

QString itemNotFoundText(ItemType type)
{
    switch (type) {
    case ItemType::Book:
        return u"No se encontró el Libro en el fichero de libros."_s;
    case ItemType::Disc:
        return u"No se encontró el Disco en el fichero de discos."_s;
    case ItemType::Video:
        return u"No se encontró el Vídeo en el fichero de vídeos."_s;
    case ItemType::Software:
        return u"No se encontró el Software en el fichero de software."_s;
    }
    return {};
}

bool NODBFVACIA() { return emptyGuard(loansCatalogue(u"L"_s)); }

void NODEVOLVER(kit::TXBrowse* grid, ui::TVMenu* menu, const QString& label)
{
    const QPointer<kit::TXBrowse> gridPtr(grid);
    auto finish = [&] {
        REFRESHCONT(menu, u"NO"_s, label);
        if (gridPtr) {
            gridPtr->refresh();
            gridPtr->setFocus();
        }
    };
    if (NODBFVACIA())
        return;
    dbf::Table* t = notas();
    const auto type = loanbook::itemTypeOf(static_cast<int>(t->number("NOTIPO")));
    if (!type) {
        finish();
        return;
    }
    const QString title = kit::fromAnsi(dbf::trimRight(t->text("NOTITULO")));
    if (!MSGYESNO(returnQuestion(*type) + u"\n\n"_s + title)) {
        finish();
        return;
    }
    dbf::Table* items = data::workAreas().find(std::string(loanbook::itemFields(*type).alias));
    if (!items) {
        finish();
        return;
    }
    // The entry that follows in the order becomes current once this one is
    // gone; after the last one, the new last one.
    const std::uint32_t entry = t->recno();
    std::uint32_t next = 0;
    if (check(u"NODEVOLVER"_s, t->skip(1)) && !t->eof())
        next = t->recno();
    if (!check(u"NODEVOLVER"_s, t->goTo(entry))) {
        finish();
        return;
    }
    auto done = loanbook::returnEntry(*t, *items);
    if (!check(u"NODEVOLVER"_s, done.status())) {
        // The failure is said above; this only stands on the entry again.
        (void)t->goTo(entry);
        finish();
        return;
    }
    if (*done == loanbook::ReturnOutcome::returned)
        check(u"NODEVOLVER"_s, next ? t->goTo(next) : t->goBottom());
    if (*done == loanbook::ReturnOutcome::itemMissing)
        MSGALERT(itemNotFoundText(*type) + u" Por favor, reindexe los ficheros desde el menú 'Utilidades'."_s);
    finish();
}

void NOTECLAS(int vk, kit::TXBrowse* grid, ui::TVMenu* menu, QWidget* window, const QString& label)
{
    switch (vk) {
    case 13: // Enter
    case 46: // Delete
        NODEVOLVER(grid, menu, label);
        break;
    case 27: // Esc
        if (auto* fsdi = qobject_cast<ui::TFsdi*>(window))
            fsdi->End();
        else if (window)
            window->close();
        break;
    default:
        break;
    }
}

void NOREPARAR()
{
    dbf::Table* t = notas();
    if (!t)
        return;
    const loanbook::ItemTables items
        = [](ItemType type) { return data::workAreas().find(std::string(loanbook::itemFields(type).alias)); };
    // A new loan cut short between the item and its entry: the entry made.
    std::string lent;
    auto made = loanbook::finishPendingLend(*t, items, &lent);
    if (check(u"NOREPARAR"_s, made.status()) && *made)
        MSGINFO(startRepairMessage({ u"se ha terminado de registrar el préstamo de \u201c"_s + kit::fromAnsi(lent)
            + u"\u201d, que se ha anotado en el libro de préstamos"_s }));
    std::string title;
    auto finished = loanbook::finishPendingReturn(*t, items, &title);
    if (!check(u"NOREPARAR"_s, finished.status()) || !*finished)
        return;
    // Finished as the user asked it, and told as every repair of the
    // start-up is (a marker whose item was still lent mended nothing).
    MSGINFO(startRepairMessage({ u"se ha terminado de registrar la devolución de \u201c"_s + kit::fromAnsi(title)
        + u"\u201d, que se ha quitado del libro de préstamos"_s }));
}

void registerLoanBookEntries()
{
    // The shared window's opening, with the loan book's own keys and double
    // click.
    defineEntry(kName, [](const QVariantList& args) {
        const Catalogue* desc = findCatalogue(kName, args.value(0).toString());
        if (!desc)
            return QVariant();
        CatalogueWindow::openWindow(*desc);
        if (CatalogueWindow* window = CatalogueWindow::open(kName, desc->kind))
            adaptWindow(window);
        return QVariant();
    });
    defineEntry(u"NOTECLAS"_s, [](const QVariantList& args) {
        NOTECLAS(args.value(0).toInt(), objectArg<kit::TXBrowse>(args, 1), objectArg<ui::TVMenu>(args, 2),
            objectArg<QWidget>(args, 4), args.value(5).toString());
        return QVariant();
    });
    defineEntry(u"NODEVOLVER"_s, [](const QVariantList& args) {
        kit::TXBrowse* grid = objectArg<kit::TXBrowse>(args, 0);
        ui::TVMenu* menu = objectArg<ui::TVMenu>(args, 1);
        QString label = args.value(2).toString();
        // From the window's menu item: the window's own grid, menu and label.
        CatalogueWindow* window = grid ? nullptr : loansWindow();
        if (window) {
            grid = window->grid();
            menu = window->menu();
            label = window->description().label;
        }
        NODEVOLVER(grid, menu, label);
        return QVariant();
    });
    defineEntry(u"NOREJILLA"_s, [](const QVariantList& args) {
        if (auto* grid = objectArg<kit::TXBrowse>(args, 0))
            UT_BRWCOLCONFIG(grid, u"NoAbm-State"_s);
        return QVariant();
    });
    defineEntry(u"NOREPARAR"_s, [](const QVariantList&) {
        NOREPARAR();
        return QVariant();
    });
}
