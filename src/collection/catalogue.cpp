#include "collection/catalogue.h"

#include "data/schema.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/records.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/draw.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/mainwindow.h"
#include "platform/kit/xbrowse.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/guard.h"
#include "shell/msgbox.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "ui/appslots.h"
#include "ui/tablerows.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"
#include "ui/tvitem.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace catalogue {

namespace {

const QString kBrowse = QStringLiteral("Browse");

// The open window; at most one collection window exists at a time.
QPointer<CatalogueWindow>& openWindowSlot()
{
    static QPointer<CatalogueWindow> window;
    return window;
}

// The commands that act on the current item run the empty-table guard first.
bool needsItem(Command command)
{
    switch (command) {
    case Command::FormEdit:
    case Command::FormDup:
    case Command::Delete:
    case Command::Search:
    case Command::Print:
    case Command::Return:
    case Command::ViewPicture:
        return true;
    default:
        return false;
    }
}

QVariant widgetArg(QWidget* widget) { return QVariant::fromValue(static_cast<QObject*>(widget)); }

QString trimmedRight(std::string_view stored) { return kit::fromAnsi(dbf::trimRight(stored)); }

// The width of the main window's client area, where the window is made.
int clientWidth()
{
    QWidget* main = ui::appslots::mainWindow();
    if (auto* window = qobject_cast<kit::TWindow*>(main))
        return window->client()->width();
    return main ? main->width() : 1024;
}

QVariantList commandArgs(const Catalogue& desc, std::initializer_list<QVariant> args)
{
    QVariantList list(args);
    if (desc.passLabel)
        list << desc.label;
    return list;
}

// The arguments of a command of a reference list, which takes its kind and
// counter label in the places its entry points have them (see Command).
QVariantList kindArgs(
    const Catalogue& desc, Command command, const QVariant& grid, const QVariant& menu, const QVariant& preTyped)
{
    const QVariant kind(desc.kind);
    const QVariant label(desc.label);
    QVariantList args;
    switch (command) {
    case Command::FormAdd:
        args = { grid, u"add"_s, kind, menu, QVariant(), label };
        break;
    case Command::FormEdit:
        args = { grid, u"edt"_s, kind, menu, QVariant(), label };
        break;
    case Command::FormDup:
        args = { grid, u"dup"_s, kind, menu, QVariant(), label };
        break;
    case Command::Delete:
        args = { grid, menu, kind, label };
        break;
    case Command::Search:
        args = { grid, menu, preTyped, kind, label };
        break;
    case Command::Print:
    case Command::Entry:
        args = { grid, kind };
        break;
    default:
        return {};
    }
    // A list of one kind takes no kind: the later arguments come one place
    // earlier.
    if (!desc.hasKind()) {
        const qsizetype kindAt = command == Command::Search          ? 3
            : command == Command::Print || command == Command::Entry ? 1
                                                                     : 2;
        args.removeAt(kindAt);
    }
    return args;
}

void focusGrid(const QPointer<kit::TXBrowse>& grid)
{
    if (grid && grid->isVisible())
        grid->setFocus();
}

dbf::Table* tableOf(const Catalogue& desc) { return data::workAreas().find(desc.alias.toStdString()); }

// The commands that write to the window's table.
bool writes(Command command)
{
    switch (command) {
    case Command::FormAdd:
    case Command::FormEdit:
    case Command::FormDup:
    case Command::Delete:
    case Command::Return:
        return true;
    default:
        return false;
    }
}

// A table opened for reading only (damaged, or a read-only file) refuses
// the commands that would write to it, saying why.
bool readOnlyGuard(const Catalogue& desc, Command command)
{
    const dbf::Table* t = tableOf(desc);
    if (!t || !t->readOnly() || !writes(command))
        return false;
    // Opened again without the index a write failed on: that index is why.
    if (const CatalogueWindow* w = CatalogueWindow::open(desc.name, desc.kind); w && !w->readOnlyWhy().isEmpty()) {
        MSGSTOP(w->readOnlyWhy());
        return true;
    }
    const dbf::Status why
        = t->damage().empty() ? dbf::Status::ioError(t->path().string()) : dbf::Status::corruption(t->damage());
    MSGSTOP(readOnlyRefusal(QString::fromStdString(t->path().filename().string()), why));
    return true;
}

// A table opened without its index (see DB_OPEN) shows its records in the
// order they were saved in, whatever the tab.
bool hasOrders(const dbf::Table& t) { return t.index() != nullptr; }

// An index a write failed on refuses every later request (so that nothing
// more is written through it): the grid would show no record at all.
bool indexFailed(const dbf::Table& t) { return t.index() && !t.index()->cdx().failure().ok(); }

} // namespace

double clampSplit(double split, int clientWidth)
{
    // The menus need some width of their own (they are 2s - 18 pixels wide)
    // and the grid keeps a usable strip to the right of the splitter.
    constexpr double kLowest = 30;
    const double highest = std::max(kLowest, (clientWidth - 120) / 2.0);
    if (!(split >= kLowest)) // also a value that is not a number
        return kLowest;
    return std::min(split, highest);
}

WindowState readWindowState(const Catalogue& desc)
{
    const QString& settingsPrefix = desc.settingsPrefix;
    WindowState state;
    state.gridState = GETINI(QString(), kBrowse, settingsPrefix + u"State"_s, QString());
    // A split that is not a number, or not above zero, is no position of the
    // splitter: the default stands in for it (a value too large for the
    // window is brought inside it later, clampSplit).
    bool splitOk = false;
    const double split = GETINI(QString(), kBrowse, settingsPrefix + u"Split"_s, u"102").trimmed().toDouble(&splitOk);
    state.split = splitOk && split > 0 && std::isfinite(split) ? split : 102;
    state.recno = GETINI(QString(), kBrowse, settingsPrefix + u"Recno"_s, u"1").trimmed().toLongLong();
    state.order
        = GETINI(QString(), kBrowse, settingsPrefix + u"Order"_s, QString::number(desc.defaultOrder)).trimmed().toInt();
    return state;
}

// ---------------------------------------------------------------------------

CatalogueWindow::CatalogueWindow(const Catalogue& desc, ui::TFsdi* fsdi)
    : QObject(fsdi)
    , desc_(desc)
    , fsdi_(fsdi)
{
}

CatalogueWindow* CatalogueWindow::open(const QString& name, const QString& kind)
{
    CatalogueWindow* window = openWindowSlot();
    if (!window || !window->fsdi_ || window->fsdi_->isClosing())
        return nullptr;
    if (!name.isEmpty() && !window->desc_.is(name, kind))
        return nullptr;
    return window;
}

void CatalogueWindow::openWindow(const Catalogue& desc)
{
    // The settings come first: reopening the window while it is open starts
    // from the state its previous closing stored, not from the one closing now.
    WindowState state = readWindowState(desc);
    if (MODALSOBREFSDI())
        return;
    // One table's fault does not keep the window from opening on its own.
    if (!DB_OPENFORWINDOW(desc.alias))
        return;
    // The window's table is selected; the record it starts on is chosen once
    // its order is (placeOnStoredRecord).
    if (!data::workAreas().select(desc.alias.toStdString()).ok() || !data::workAreas().current()) {
        DBCLOSEALL();
        return;
    }

    state.split = clampSplit(state.split, clientWidth());
    auto* fsdi = ui::TFsdi::New(nullptr, desc.title);
    auto* window = new CatalogueWindow(desc, fsdi);
    openWindowSlot() = window;
    window->build(state);
}

dbf::Table* CatalogueWindow::table() const { return tableOf(desc_); }

void CatalogueWindow::build(const WindowState& state)
{
    split_ = state.split;
    storedOrder_ = QString::number(state.order);
    fsdi_->NewGrid(split_);
    grid_ = qobject_cast<kit::TXBrowse*>(fsdi_->grid());
    buildGrid(state);
    // The order and the record come before anything that shows them: the
    // counter and the grid's first rows are then worked out once, on an
    // index (counting in record order would visit every record).
    selectInitialOrder(desc_.keepStoredOrder ? 1 : state.order);
    placeOnStoredRecord(state.recno);
    buildMenu(split_);
    buildSecondPane(split_);
    buildTabs(state, split_);
    fsdi_->NewSplitter(split_, menu_, commandMenu_ ? commandMenu_ : pane_);
    grid_->setSource(source_);

    QPointer<CatalogueWindow> self(this);
    fsdi_->Activate([self] { return self ? self->closing() : true; },
        [self] {
            if (self)
                self->firstShown();
        });
}

void CatalogueWindow::buildGrid(const WindowState& state)
{
    dbf::Table* t = table();
    for (const Column& c : desc_.columns) {
        kit::XbColumn col;
        col.header = c.header;
        col.width = kit::scaledColumnWidth(c.width, grid_->font());
        if (c.centred)
            col.alignment = Qt::AlignCenter;
        const int field = t ? t->fieldIndex(c.field.toStdString()) : -1;
        switch (c.kind) {
        case ColumnKind::Text:
        case ColumnKind::Date:
        case ColumnKind::Memo:
            col.field = c.field;
            break;
        case ColumnKind::Number:
            col.field = c.field;
            if (c.places > 0) {
                const int places = c.places;
                col.format
                    = [places](const QVariant& v) { return QString::fromLatin1(dbf::str(v.toDouble(), places, 0)); };
            }
            break;
        case ColumnKind::HasPicture:
            col.alignment = Qt::AlignCenter;
            col.bitmap = [this, field] {
                dbf::Table* tt = table();
                return tt && field >= 0 && !tt->empty(field) ? QStringLiteral("BR_IMG1") : QStringLiteral("BR_IMG2");
            };
            break;
        case ColumnKind::Lent:
            col.alignment = Qt::AlignCenter;
            col.bitmap = [alias = desc_.alias] {
                return ISPRESTADO(alias) ? QStringLiteral("16_PRES_ON") : QStringLiteral("16_PRES_OFF");
            };
            break;
        case ColumnKind::Bitmap:
            col.alignment = Qt::AlignCenter;
            col.bitmap = [this, pick = c.bitmapOf] {
                dbf::Table* tt = table();
                return tt && pick && !tt->eof() ? pick(*tt) : QString();
            };
            break;
        case ColumnKind::Computed:
            col.value = [this, text = c.text]() -> QVariant {
                dbf::Table* tt = table();
                return tt && text ? QVariant(text(*tt)) : QVariant(QString());
            };
            break;
        }
        grid_->addColumn(col);
    }
    grid_->setOnDoubleClick([this] { run(Command::FormEdit); });
    if (t)
        source_ = std::make_shared<TableRowSource>(*t);
    if (!state.gridState.isEmpty())
        grid_->RestoreState(state.gridState);
    grid_->setOnChange([this] {
        refreshCounter();
        refreshPicture();
    });
    grid_->setOnKey([this](int vk) { handleKey(vk); });
    grid_->setRowHeight(21);
}

// The look both side menus share: black text on the button face, items 22
// high, the "XBOX" selection; the title band on the caption gradient.
namespace {

ui::VMenuArgs sideMenuLook()
{
    return {
        .nClrText = 0, .nClrPane = kit::sysColour(kit::BtnFace), .nHItem = 22, .cTipoSel = QStringLiteral("XBOX")
    };
}

ui::VMenuTitleArgs sideMenuTitle(const QString& bitmap)
{
    return { .nHeight = 25,
        .nClrText = kit::sysColour(kit::CaptionText),
        .nClrPane = kit::sysColour(kit::InactiveCaption),
        .nClrPane2 = kit::sysColour(kit::ActiveCaption),
        .lVGrad = true,
        .cBitmap = bitmap };
}

} // namespace

void CatalogueWindow::addItems(ui::TVMenu* menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Separator:
            ui::TVItem::New(menu, { .nHeight = 8, .cSeparator = QStringLiteral("SEPARADOR") });
            break;
        case MenuItem::Inset:
            ui::TVItem::New(menu, { .nHeight = 15, .cSeparator = QStringLiteral("INSET") });
            break;
        case MenuItem::Action: {
            QPointer<CatalogueWindow> self(this);
            ui::TVItem::New(menu,
                { .cCaption = item.caption,
                    .cImage = item.bitmap,
                    .nLString = 10,
                    .bAction = [self, item](ui::TVMenu*) {
                        if (!self)
                            return;
                        if (item.needsItem && emptyGuard(self->desc_)) {
                            focusGrid(self->grid_);
                            return;
                        }
                        if (item.command == Command::Action) {
                            if (item.run)
                                item.run(self->context());
                            if (self)
                                self->recoverFailedIndex();
                            if (self)
                                focusGrid(self->grid_);
                            return;
                        }
                        self->run(item.command, item.entry);
                    } });
            break;
        }
        }
    }
}

void CatalogueWindow::buildMenu(double split)
{
    const int width = static_cast<int>(split) - 10;
    if (!desc_.commandMenuTitle.isEmpty()) {
        // The counter in a strip of its own, the commands in a menu below it.
        menu_ = ui::TVMenu::New(2, 5, width, 18, fsdi_, sideMenuLook());
        menu_->SetTitle(counterTitle(desc_.alias, desc_.label), sideMenuTitle(desc_.titleBitmap));
        commandMenu_ = ui::TVMenu::New(24, 5, width, 150, fsdi_, sideMenuLook());
        commandMenu_->SetTitle(desc_.commandMenuTitle, sideMenuTitle(QString()));
        addItems(commandMenu_, desc_.items);
        return;
    }
    menu_ = ui::TVMenu::New(2, 5, width, desc_.menuHeight, fsdi_, sideMenuLook());
    menu_->SetTitle(counterTitle(desc_.alias, desc_.label), sideMenuTitle(desc_.titleBitmap));
    addItems(menu_, desc_.items);
}

void CatalogueWindow::buildSecondPane(double split)
{
    const int width = static_cast<int>(split) - 10;
    if (desc_.picturePane) {
        pane_ = ui::TVMenu::New(165, 5, width, 190, fsdi_, sideMenuLook());
        pane_->SetTitle(desc_.picturePane->title, sideMenuTitle(QString()));
    } else if (desc_.secondMenu) {
        const SecondMenu& second = *desc_.secondMenu;
        pane_ = ui::TVMenu::New(second.top, 5, width, second.height, fsdi_, sideMenuLook());
        pane_->SetTitle(second.title, sideMenuTitle(QString()));
        addItems(pane_, second.items);
    }
}

void CatalogueWindow::buildTabs(const WindowState& state, double split)
{
    QStringList prompts;
    for (const Tab& tab : desc_.tabs)
        prompts << tab.prompt;
    QWidget* main = ui::appslots::mainWindow();
    const int mainWidth = main ? main->width() : 1024;
    QPointer<CatalogueWindow> self(this);
    tabs_ = ui::TTabs::New({ .nTop = static_cast<int>(fsdi_->nGridBottom),
        .nLeft = static_cast<int>(split) + 2,
        .aPrompts = prompts,
        .bAction =
            [self](int tab) {
                if (self)
                    self->selectTab(tab);
            },
        .oWnd = fsdi_,
        .nOption = desc_.keepStoredOrder ? 1 : state.order,
        .nClrText = 0,
        .nClrPane = kit::lowerChannels(kit::sysColour(kit::BtnFace), 0x1E1E1E),
        .lPixel = true,
        .nWidth = mainWidth - 80,
        .nHeight = 12 });
    // The splitter finds the tabs through the application object.
    ui::appslots::setTabs(tabs_);
}

void CatalogueWindow::selectInitialOrder(int tab)
{
    // The tabs select their first tab for a stored number outside them.
    if (tab < 1 || tab > static_cast<int>(desc_.tabs.size()))
        tab = 1;
    if (dbf::Table* t = table(); t && !desc_.tabs.empty() && hasOrders(*t))
        checkStatus("selectOrder", t->selectOrder(desc_.tabs[static_cast<size_t>(tab - 1)].tag.toStdString()));
}

void CatalogueWindow::placeOnStoredRecord(qint64 recno)
{
    dbf::Table* t = table();
    if (!t)
        return;
    // The stored record is used only when it names a visible record of the
    // selected order; a deleted record, one outside a conditional order or a
    // number past the end starts the window on the first item instead.
    if (desc_.recnoWithinKeys) {
        auto keys = t->keyCount();
        if (!checkStatus("keyCount", keys.status()) || recno > static_cast<qint64>(*keys))
            recno = 0;
    }
    if (recno >= 1 && recno <= static_cast<qint64>(t->lastRec())
        && checkStatus("goTo", t->goTo(static_cast<std::uint32_t>(recno))) && !t->eof() && t->visible()) {
        auto position = t->keyPosition();
        if (checkStatus("keyPosition", position.status()) && *position > 0)
            return;
    }
    checkStatus("goTop", t->goTop());
}

void CatalogueWindow::recoverFailedIndex()
{
    dbf::Table* t = table();
    // Not while a form or a dialog over the window may still use the table.
    if (!t || !indexFailed(*t) || QApplication::activeModalWidget())
        return;
    const data::TableDef* def = data::tableByAlias(desc_.alias.toStdString());
    if (!def)
        return;
    const std::uint32_t recno = t->eof() ? 0 : t->recno();
    const std::string alias = desc_.alias.toStdString();
    readOnlyWhy_.clear();
    const QString base = QString::fromLatin1(def->file.data(), qsizetype(def->file.size()));
    if (grid_)
        grid_->setSource(nullptr);
    source_.reset();
    // Closing writes what the failed index can still take; its failure has
    // been told already.
    (void)data::workAreas().close(alias);

    // As the window opened it, and when its index no longer opens (a write
    // cut short leaves it marked as being changed), without it, for reading
    // only, its records in the order they were saved in.
    dbf::Status cause;
    bool opened = openNoIndexQuietly(base, desc_.alias, cause);
    if (!opened) {
        dbf::OpenOptions options;
        options.deletedHidden = data::engineSettings().deletedHidden;
        options.access = dbf::Access::readOnly;
        options.noIndex = true;
        const dbf::Status plain = data::workAreas().open(data::dataFolder(), def->file, alias, options);
        opened = plain.ok();
        if (opened) {
            readOnlyWhy_ = openErrorMessage(base + u".cdx"_s, cause, true);
            MSGALERT(readOnlyWhy_ + u"\r\n\r\nHasta entonces la ventana muestra los registros de \""_s + base
                + u".dbf\" en el orden en que se guardaron, y no se pueden modificar."_s);
        } else
            MSGSTOP(openErrorMessage(base + u".dbf"_s, plain.code() == dbf::Status::Code::notFound ? cause : plain));
    }
    t = opened && data::workAreas().select(alias).ok() ? table() : nullptr;
    if (!t) {
        if (grid_)
            grid_->blank();
        refreshCounter();
        refreshPicture();
        return;
    }
    selectInitialOrder(desc_.keepStoredOrder || !tabs_ ? 1 : tabs_->nOption);
    if (recno == 0 || !checkStatus("goTo", t->goTo(recno)) || t->eof() || !t->visible())
        checkStatus("goTop", t->goTop());
    source_ = std::make_shared<TableRowSource>(*t);
    if (grid_) {
        grid_->setSource(source_);
        grid_->refresh();
    }
    refreshCounter();
    refreshPicture();
}

void CatalogueWindow::firstShown()
{
    if (TApplication* app = OAPP(); app && app->oDlg == fsdi_)
        RESIZEWNDMAIN();
    else if (QWidget* parent = fsdi_->parentWidget())
        fsdi_->fit(parent->width(), parent->height());
    if (desc_.picturePane)
        makePictureBox(split_);
    selectTab(tabs_ ? tabs_->nOption : 0);
    focusGrid(grid_);
}

bool CatalogueWindow::closing()
{
    if (grid_)
        grid_->blank();
    const QString& p = desc_.settingsPrefix;
    if (grid_)
        SETINI(QString(), kBrowse, p + u"State"_s, grid_->SaveState());
    if (desc_.keepStoredOrder)
        SETINI(QString(), kBrowse, p + u"Order"_s, storedOrder_);
    else
        SETINI(QString(), kBrowse, p + u"Order"_s, tabs_ ? tabs_->nOption : 1);
    if (dbf::Table* t = table())
        SETINI(QString(), kBrowse, p + u"Recno"_s, QString::number(t->recno()));
    SETINI(QString(), kBrowse, p + u"Split"_s, fsdi_->splitterPosition() / 2.0, 2);
    if (pane_)
        pane_->End();
    if (commandMenu_)
        commandMenu_->End();
    if (menu_)
        menu_->End();
    // Nothing may read the tables once they are closed: the grid lets go of
    // its source (and stays blank) before the work areas go.
    if (grid_) {
        grid_->setSource(nullptr);
        grid_->blank();
    }
    source_.reset();
    DBCLOSEALL();
    if (openWindowSlot() == this)
        openWindowSlot() = nullptr;
    return true;
}

// ---------------------------------------------------------------------------

void selectTab(const Catalogue& desc, kit::TXBrowse* grid, int tab, ui::TVMenu* menu)
{
    dbf::Table* t = tableOf(desc);
    if (t && hasOrders(*t) && tab >= 1 && tab <= static_cast<int>(desc.tabs.size())
        && checkStatus("selectOrder", t->selectOrder(desc.tabs[static_cast<size_t>(tab - 1)].tag.toStdString()))) {
        // A record outside the new order (a conditional tag) would leave the
        // grid on no row: the first item of the order is shown instead.
        if (desc.tabGoesTop) {
            checkStatus("goTop", t->goTop());
        } else {
            // A guess tells whether the record is in the order without counting it.
            auto position = t->index()->guessPosition();
            if (!t->eof() && (!checkStatus("keyPosition", position.status()) || position->position == 0))
                checkStatus("goTop", t->goTop());
        }
    }
    if (grid)
        grid->refresh();
    refreshCounter(desc, menu);
}

void handleKey(const Catalogue& desc, int vk, const CommandContext& context)
{
    switch (vk) {
    case 45: // Insert
        runCommand(desc, Command::FormAdd, context);
        return;
    case 13: // Enter
        runCommand(desc, Command::FormEdit, context);
        return;
    case 46: // Delete
        runCommand(desc, Command::Delete, context);
        return;
    case 27: // Esc
        runCommand(desc, Command::Close, context);
        return;
    default:
        break;
    }
    if (vk >= 65 && vk <= 90)
        runCommand(desc, Command::Search, context, QString(QChar(vk)));
    else if (desc.keypadSearch && vk >= 96 && vk <= 105)
        runCommand(desc, Command::Search, context, QString(QChar(u'0' + (vk - 96))));
}

namespace {

void runGuardedCommand(const Catalogue& desc, Command command, const CommandContext& context, const QVariant& preTyped,
    const QString& entry);

} // namespace

void runCommand(const Catalogue& desc, Command command, const CommandContext& context, const QVariant& preTyped,
    const QString& entry)
{
    runGuardedCommand(desc, command, context, preTyped, entry);
    // A write of the command may have failed on the table's index, which it
    // has told: the window then reads the table afresh.
    if (CatalogueWindow* window = CatalogueWindow::open(desc.name, desc.kind))
        window->recoverFailedIndex();
}

namespace {

void runGuardedCommand(const Catalogue& desc, Command command, const CommandContext& context, const QVariant& preTyped,
    const QString& entry)
{
    if (needsItem(command) && emptyGuard(desc)) {
        // The menu took the focus from the grid; the grid gets it back.
        focusGrid(context.grid);
        return;
    }
    if (readOnlyGuard(desc, command))
        return;
    // A command may close the window: what is used afterwards is guarded.
    const QPointer<kit::TXBrowse> gridPtr(context.grid);
    const QPointer<QWidget> window(context.window);
    const QVariant grid = widgetArg(context.grid);
    const QVariant menu = context.menu ? widgetArg(context.menu) : QVariant();
    if (desc.takesListArgs()) {
        switch (command) {
        case Command::FormAdd:
        case Command::FormEdit:
        case Command::FormDup:
            callEntry(desc.commandName(u"FORM"_s), kindArgs(desc, command, grid, menu, preTyped));
            return;
        case Command::Delete:
            callEntry(desc.commandName(u"BORRAR"_s), kindArgs(desc, command, grid, menu, preTyped));
            return;
        case Command::Search:
            callEntry(desc.commandName(u"BUSCAR"_s), kindArgs(desc, command, grid, menu, preTyped));
            return;
        case Command::Print:
            callEntry(desc.commandName(u"IMPRIMIR"_s), kindArgs(desc, command, grid, menu, preTyped));
            return;
        case Command::Entry:
            callEntry(entry, kindArgs(desc, command, grid, menu, preTyped));
            focusGrid(gridPtr);
            return;
        default:
            break;
        }
    }
    switch (command) {
    case Command::None:
        break;
    case Command::FormAdd:
        callEntry(desc.commandName(u"FORM"_s), commandArgs(desc, { grid, u"add"_s, menu }));
        break;
    case Command::FormEdit:
        callEntry(desc.commandName(u"FORM"_s), commandArgs(desc, { grid, u"edt"_s, menu }));
        break;
    case Command::FormDup:
        callEntry(desc.commandName(u"FORM"_s), commandArgs(desc, { grid, u"dup"_s, menu }));
        break;
    case Command::Delete:
        callEntry(desc.commandName(u"BORRAR"_s), commandArgs(desc, { grid, menu }));
        break;
    case Command::Search:
        callEntry(desc.commandName(u"BUSCAR"_s), commandArgs(desc, { grid, menu, context.tab, preTyped }));
        break;
    case Command::Print:
        callEntry(desc.commandName(u"IMPRIMIR"_s), { grid });
        break;
    case Command::Return:
        callEntry(desc.commandName(u"DEVOLVER"_s));
        focusGrid(gridPtr);
        break;
    case Command::ViewPicture: {
        QString picture, title;
        if (dbf::Table* t = tableOf(desc)) {
            if (desc.picturePane)
                picture = trimmedRight(t->text(desc.picturePane->pictureField.toStdString()));
            title = trimmedRight(t->text(desc.titleField.toStdString()));
        }
        callEntry(desc.commandName(u"ZOOMIMAGEN"_s), { picture, title });
        focusGrid(gridPtr);
        break;
    }
    case Command::Excel: {
        const WaitCursor wait;
        if (gridPtr)
            gridPtr->ToExcel();
        break;
    }
    case Command::GridConfig:
        if (gridPtr)
            UT_BRWCOLCONFIG(
                gridPtr, desc.gridConfigKey.isEmpty() ? desc.settingsPrefix + u"State"_s : desc.gridConfigKey);
        focusGrid(gridPtr);
        break;
    case Command::Close:
        if (auto* fsdi = qobject_cast<ui::TFsdi*>(window.data()))
            fsdi->End();
        else if (window)
            window->close();
        break;
    case Command::Entry:
        callEntry(entry, commandArgs(desc, { grid, menu }));
        focusGrid(gridPtr);
        break;
    case Command::Action:
        break; // the item runs its own action (CatalogueWindow::addItems)
    }
}

} // namespace

bool emptyGuard(const Catalogue& desc)
{
    dbf::Table* t = tableOf(desc);
    bool empty = !t || t->eof();
    if (!empty) {
        auto position = t->keyPosition();
        empty = !checkStatus("keyPosition", position.status()) || *position == 0;
    }
    if (empty)
        MSGSTOP(desc.emptyMessage);
    return empty;
}

void refreshCounter(const Catalogue& desc, ui::TVMenu* menu) { REFRESHCONT(menu, desc.alias, desc.label); }

CommandContext CatalogueWindow::context() const
{
    return { grid_.data(), menu_.data(), tabs_ ? tabs_->nOption : 0, fsdi_.data() };
}

QString CatalogueWindow::currentPicturePath() const
{
    dbf::Table* t = table();
    if (!t || t->eof() || !desc_.picturePane)
        return {};
    const QString stored = trimmedRight(t->text(desc_.picturePane->pictureField.toStdString()));
    if (stored.isEmpty())
        return {};
    const QString path = nativePath(stored);
    const QFileInfo info(path);
    return info.isFile() ? path : QString();
}

void CatalogueWindow::makePictureBox(double split)
{
    if (!pane_)
        return;
    const int side = static_cast<int>(2 * split - 40);
    picture_ = ui::TZoomImage::New(35, 10, side, side, {}, {}, true, pane_);
    refreshPicture();
}

void CatalogueWindow::refreshPicture()
{
    if (!picture_)
        return;
    const QString path = currentPicturePath();
    if (path.isEmpty()) {
        picture_->hide();
    } else {
        if (path != picture_->cBmpFile || !picture_->hasPicture())
            picture_->LoadBmp(path);
        picture_->show();
    }
    picture_->update();
}

// ---------------------------------------------------------------------------
// Descriptions and their entry points.

Catalogue collection(const CollectionNames& names)
{
    Catalogue s;
    s.name = names.name;
    s.alias = names.alias;
    s.prefix = names.alias;
    s.label = names.label;
    s.title = names.title;
    s.titleBitmap = names.titleBitmap;
    s.settingsPrefix = names.alias.left(1) + names.alias.mid(1).toLower() + u"Abm-"_s;
    s.emptyMessage = names.emptyMessage;
    s.titleField = names.titleField;
    return s;
}

std::vector<MenuItem> commandMenu(const CommandMenu& menu)
{
    using I = MenuItem;
    auto bitmap = [&](const char* name) {
        const QString upper = QString::fromLatin1(name);
        return menu.lowerCaseBitmaps ? upper.toLower() : upper;
    };
    std::vector<MenuItem> items {
        I::separator(),
        I::action(menu.addCaption, bitmap("16_NUEVO"), Command::FormAdd),
        I::action(u"Modificar"_s, bitmap("16_MODIF"), Command::FormEdit),
        I::action(u"Duplicar"_s, bitmap("16_DUPLICAR"), Command::FormDup),
        I::action(u"Borrar"_s, bitmap("16_BORRAR"), Command::Delete),
        I::action(u"Buscar"_s, bitmap("16_BUSCAR"), Command::Search),
        I::action(u"Imprimir"_s, bitmap("16_IMPRIMIR"), Command::Print),
        I::inset(),
    };
    if (!menu.own.empty()) {
        items.insert(items.end(), menu.own.begin(), menu.own.end());
        items.push_back(I::inset());
    }
    items.push_back(I::action(u"Enviar a Excel"_s, u"16_EXCEL"_s, Command::Excel));
    items.push_back(I::action(u"Configurar rejilla"_s, bitmap("16_GRID"), Command::GridConfig));
    items.push_back(I::action(u"Salir"_s, bitmap("16_SALIR"), Command::Close));
    return items;
}

std::vector<MenuItem> loanItems()
{
    return {
        MenuItem::action(u"Devolver"_s, u"16_DEVOLVER"_s, Command::Return),
        MenuItem::action(u"Ver imagen"_s, u"16_IMAGEN"_s, Command::ViewPicture),
    };
}

void addLoanColumns(std::vector<Column>& columns, const QString& pictureField, const QString& loanDateField,
    const QString& borrowerField, int borrowerWidth)
{
    columns.push_back(Column::of(u"Imagen"_s, pictureField, 28, ColumnKind::HasPicture));
    columns.push_back(Column::of(u"Prestado"_s, QString(), 28, ColumnKind::Lent));
    columns.push_back(Column::of(u"Fch.Préstamo"_s, loanDateField, 74, ColumnKind::Date));
    columns.push_back(Column::of(u"Prestatario"_s, borrowerField, borrowerWidth));
}

bool Catalogue::is(const QString& list, const QString& kindLetter) const
{
    return name.compare(list, Qt::CaseInsensitive) == 0 && kind.compare(kindLetter, Qt::CaseInsensitive) == 0;
}

namespace {

std::vector<const Catalogue*>& registry()
{
    static std::vector<const Catalogue*> descriptions;
    return descriptions;
}

template <class T> T* objectArg(const QVariantList& args, int i)
{
    return i < args.size() ? qobject_cast<T*>(args[i].value<QObject*>()) : nullptr;
}

QString textArg(const QVariantList& args, int i) { return i < args.size() ? args[i].toString() : QString(); }

// The description the handlers of list `name` act for: the kind whose window
// is open, else the first kind registered.
bool showsList(const CatalogueWindow* window, const QString& name)
{
    return window && window->description().name.compare(name, Qt::CaseInsensitive) == 0;
}

const Catalogue* actingCatalogue(const QString& name, const QString& kind = {})
{
    if (!kind.isEmpty())
        return findCatalogue(name, kind);
    if (CatalogueWindow* window = CatalogueWindow::open(); showsList(window, name))
        return findCatalogue(name, window->description().kind);
    for (const Catalogue* d : registry())
        if (d->name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

// The description of list `name` when exactly one kind of it is registered.
const Catalogue* onlyKindOf(const QString& name)
{
    const Catalogue* found = nullptr;
    for (const Catalogue* d : registry()) {
        if (d->name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            return nullptr;
        found = d;
    }
    return found;
}

} // namespace

const Catalogue* findCatalogue(const QString& name, const QString& kind)
{
    for (const Catalogue* d : registry())
        if (d->is(name, kind))
            return d;
    return nullptr;
}

void registerCatalogue(const Catalogue& desc)
{
    auto& all = registry();
    std::erase_if(all, [&](const Catalogue* d) { return d->is(desc.name, desc.kind); });
    all.push_back(&desc);
    // What a grid meets in the tables is said once, not on every paint.
    TableRowSource::setFailureReporter(reportDisplayFailure);

    const QString name = desc.name;
    const QString& prefix = desc.prefix;
    defineEntry(name, [name](const QVariantList& args) {
        const Catalogue* d = findCatalogue(name, textArg(args, 0));
        if (!d && textArg(args, 0).isEmpty())
            d = onlyKindOf(name);
        if (d)
            CatalogueWindow::openWindow(*d);
        return QVariant();
    });
    if (desc.hasKind()) {
        defineEntry(prefix + u"TABS"_s, [name](const QVariantList& args) {
            if (const Catalogue* d = actingCatalogue(name, textArg(args, 2)))
                selectTab(*d, objectArg<kit::TXBrowse>(args, 0), args.value(1).toInt(), objectArg<ui::TVMenu>(args, 3));
            return QVariant();
        });
        defineEntry(prefix + u"TECLAS"_s, [name](const QVariantList& args) {
            if (const Catalogue* d = actingCatalogue(name, textArg(args, 3))) {
                // The tab only matters to a catalogue's search; a list has one.
                CommandContext context { objectArg<kit::TXBrowse>(args, 1), objectArg<ui::TVMenu>(args, 2), 1,
                    objectArg<QWidget>(args, 4) };
                handleKey(*d, args.value(0).toInt(), context);
            }
            return QVariant();
        });
        defineEntry(prefix + u"DBFVACIA"_s, [name](const QVariantList& args) {
            const Catalogue* d = actingCatalogue(name, textArg(args, 0));
            return QVariant(d ? emptyGuard(*d) : true);
        });
    } else {
        // A list's key handler takes no tab: its windows have one search.
        const bool takesTab = !desc.listCommands;
        defineEntry(prefix + u"TABS"_s, [name](const QVariantList& args) {
            if (const Catalogue* d = actingCatalogue(name))
                selectTab(*d, objectArg<kit::TXBrowse>(args, 0), args.value(1).toInt(), objectArg<ui::TVMenu>(args, 2));
            return QVariant();
        });
        defineEntry(prefix + u"TECLAS"_s, [name, takesTab](const QVariantList& args) {
            if (const Catalogue* d = actingCatalogue(name))
                handleKey(*d, args.value(0).toInt(),
                    { objectArg<kit::TXBrowse>(args, 1), objectArg<ui::TVMenu>(args, 2),
                        takesTab ? args.value(3).toInt() : 1, objectArg<QWidget>(args, takesTab ? 4 : 3) });
            return QVariant();
        });
        defineEntry(prefix + u"DBFVACIA"_s, [name](const QVariantList&) {
            const Catalogue* d = actingCatalogue(name);
            return QVariant(d ? emptyGuard(*d) : true);
        });
    }
    if (!desc.picturePane)
        return;
    defineEntry(prefix + u"BARIMAGE"_s, [name](const QVariantList& args) {
        ui::TVMenu* pane = objectArg<ui::TVMenu>(args, 0);
        if (CatalogueWindow* window = CatalogueWindow::open();
            showsList(window, name) && pane && window->secondPane() == pane)
            window->makePictureBox(args.value(1).toDouble());
        return QVariant();
    });
    defineEntry(u"REFRESH"_s + prefix + u"IMAGE"_s, [name](const QVariantList&) {
        if (CatalogueWindow* window = CatalogueWindow::open(); showsList(window, name))
            window->refreshPicture();
        return QVariant();
    });
}

QStringList descriptionProblems(const Catalogue& desc)
{
    QStringList problems;
    const QString who = desc.kind.isEmpty() ? desc.name : desc.name + u'(' + desc.kind + u')';
    const data::TableDef* table = data::tableByAlias(desc.alias.toStdString());
    if (!table) {
        problems << who + u": no table has the alias "_s + desc.alias;
        return problems;
    }
    auto checkField = [&](const QString& field, const QString& what) {
        if (!field.isEmpty() && !table->field(field.toStdString()))
            problems << who + u": "_s + what + u" names "_s + field + u", which is not a field of "_s
                    + QString::fromStdString(table->dbfName());
    };
    for (const Column& c : desc.columns) {
        if (c.field.isEmpty() && c.kind != ColumnKind::Lent && c.kind != ColumnKind::Computed)
            problems << who + u": the column \""_s + c.header + u"\" names no field"_s;
        checkField(c.field, u"the column \""_s + c.header + u'"');
    }
    checkField(desc.titleField, u"the title field"_s);
    if (desc.picturePane) {
        if (desc.picturePane->pictureField.isEmpty())
            problems << who + u": the picture pane names no field"_s;
        checkField(desc.picturePane->pictureField, u"the picture pane"_s);
    }
    for (const Tab& tab : desc.tabs)
        if (!data::findTag(*table, tab.tag.toStdString()))
            problems << who + u": the tab \""_s + tab.prompt.trimmed() + u"\" names the tag "_s + tab.tag
                    + u", which "_s + QString::fromStdString(table->cdxName()) + u" has not"_s;
    return problems;
}

} // namespace catalogue
