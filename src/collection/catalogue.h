// The collection window every catalogue shares: a grid of one table in the
// order chosen by a row of tabs, a command menu titled with the window
// counter, an optional second pane (the item's picture, or a menu of its
// own), a splitter between the menus and the grid, and the window's state
// kept in the settings file between openings.
//
// A catalogue is described once by a `Catalogue` (alias, counter label,
// title, columns, menu items, tabs with their tags, keys, settings prefix,
// second pane); the books, discs, videos, software, songs and internet
// windows differ only in their descriptions and in the commands they name.
// The commands that act on an item (form, delete, search, print, return,
// picture view) are reached by name with the item prefix ("LIFORM",
// "LIBORRAR" ...) so each lives with its own module.
//
// A catalogue's entry points (`LIBROS`, `LIDBFVACIA`, `REFRESHLIIMAGE` ...)
// are all defined from its description by one call, `registerCatalogue`.
// Several reference lists may share one table, one list per kind letter: a
// description is therefore found by its list's name and its kind, never by
// its alias alone, and so are the open window and its settings.
//
// At most one collection window is open; `CatalogueWindow::open()` finds it.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kit/xbrowse.h"
#include "ui/tfsdi.h"
#include "ui/ttabs.h"
#include "ui/tvmenu.h"
#include "ui/tzoomimage.h"

class TableRowSource;
namespace dbf {
class Table;
}

namespace catalogue {

// How a grid column shows its value.
enum class ColumnKind {
    Text, // the field as stored
    Number, // the field as text in its own width (or `places`)
    Date, // the date in the date format
    Memo, // the memo's text
    HasPicture, // bitmap BR_IMG1 when the field is filled, else BR_IMG2
    Lent, // bitmap 16_PRES_ON when the item is lent, else 16_PRES_OFF
    Computed, // `text` of the current record
    Bitmap, // the bitmap `bitmapOf` names for the current record, centred
};

struct Column {
    QString header;
    QString field;
    int width = 80;
    ColumnKind kind = ColumnKind::Text;
    int places = 0; // Number: digits shown (0: the field's width)
    bool centred = false; // bitmaps are always centred
    std::function<QString(dbf::Table&)> text {}; // Computed
    std::function<QString(const dbf::Table&)> bitmapOf {}; // Bitmap

    static Column of(const QString& header, const QString& field, int width, ColumnKind kind = ColumnKind::Text,
        int places = 0, bool centred = false)
    {
        Column c;
        c.header = header;
        c.field = field;
        c.width = width;
        c.kind = kind;
        c.places = places;
        c.centred = centred;
        return c;
    }
};

struct CommandContext;

// What a command-menu item or a grid key does.
//
// A catalogue's commands take the grid and the menu; a reference list's
// (a description with a kind) also take the kind letter and the counter
// label, in the places its entry points take them:
//   <prefix>FORM grid, mode, kind, menu, name (none), label
//   <prefix>BORRAR grid, menu, kind, label
//   <prefix>BUSCAR grid, menu, pre-typed key or nothing, kind, label
//   <prefix>IMPRIMIR grid, kind
//   Entry: the named entry with the grid and the kind
enum class Command {
    None,
    FormAdd, // <prefix>FORM grid, "add", menu [, label]
    FormEdit, // <prefix>FORM grid, "edt", menu [, label]
    FormDup, // <prefix>FORM grid, "dup", menu [, label]
    Delete, // <prefix>BORRAR grid, menu [, label]
    Search, // <prefix>BUSCAR grid, menu, tab, pre-typed key or nothing [, label]
    Print, // <prefix>IMPRIMIR grid
    Return, // <prefix>DEVOLVER, then the grid takes the focus
    ViewPicture, // <prefix>ZOOMIMAGEN picture path, title; then the grid takes the focus
    Excel, // the grid's spreadsheet export under the wait cursor
    GridConfig, // the column dialog on the <settings prefix>State key
    Close, // closes the window
    Entry, // the named entry with the grid, the menu [and the label]
    Action, // the item's own action (MenuItem::run)
};

struct MenuItem {
    enum Kind { Action, Separator, Inset };
    Kind kind = Action;
    QString caption;
    QString bitmap;
    Command command = Command::None;
    QString entry; // Command::Entry
    std::function<void(const CommandContext&)> run; // Command::Action
    // Runs the empty-table guard first (an item that acts on the current item).
    bool needsItem = false;

    static MenuItem separator() { return make(Separator, {}, {}, Command::None); }
    static MenuItem inset() { return make(Inset, {}, {}, Command::None); }
    static MenuItem action(const QString& caption, const QString& bitmap, Command command)
    {
        return make(Action, caption, bitmap, command);
    }
    // An item running the named entry with the grid and the menu.
    static MenuItem entryItem(const QString& caption, const QString& bitmap, const QString& entry, bool needsItem)
    {
        MenuItem m = make(Action, caption, bitmap, Command::Entry);
        m.entry = entry;
        m.needsItem = needsItem;
        return m;
    }
    // An item running `action` in the window's context.
    static MenuItem actionItem(const QString& caption, const QString& bitmap,
        std::function<void(const CommandContext&)> action, bool needsItem)
    {
        MenuItem m = make(Action, caption, bitmap, Command::Action);
        m.run = std::move(action);
        m.needsItem = needsItem;
        return m;
    }

private:
    static MenuItem make(Kind kind, const QString& caption, const QString& bitmap, Command command)
    {
        MenuItem m;
        m.kind = kind;
        m.caption = caption;
        m.bitmap = bitmap;
        m.command = command;
        return m;
    }
};

struct Tab {
    QString prompt; // with its blank before and after
    QString tag;
};

// The pane under the command menu showing the current item's picture.
struct PicturePane {
    QString title; // "Portada", "Carátula", "Icono"
    QString pictureField; // "LIIMAGEN"
};

// A second menu of commands in place of the picture pane.
struct SecondMenu {
    QString title;
    int top = 180;
    int height = 150;
    std::vector<MenuItem> items;
};

struct Catalogue {
    QString name; // "LIBROS": the list, and the entry function that opens its window
    QString kind; // the kind letter of a list that shares its table; empty for a collection
    QString alias; // "LI": the work area, and the report key
    QString prefix; // "LI": the commands' names begin with it
    QString label; // "Libros: " — the window counter's label
    bool passLabel = false; // the commands take the label as their last argument
    QString title; // "Gestión de Libros"
    QString titleBitmap; // "BB_LIBROS"
    QString settingsPrefix; // "LiAbm-"
    QString emptyMessage; // "No hay ningún libro registrado."
    QString titleField; // "LITITULO": the picture view's title
    int menuHeight = 160;
    std::vector<Column> columns;
    std::vector<MenuItem> items;
    std::vector<Tab> tabs;
    bool keypadSearch = false; // keypad digits open the search too
    // The tab handler goes to the first entry of the order (otherwise the
    // current entry stays current when the new order holds it). The window
    // then always starts on its first entry, since the handler runs when the
    // window is first shown.
    bool tabGoesTop = false;
    // A stored record number greater than the number of keys of the order
    // is not used, even when it names an entry of the order.
    bool recnoWithinKeys = false;
    // The key the column dialog keeps the grid's state under; empty: the
    // window's own (settings prefix + "State").
    QString gridConfigKey;
    // A reference list's window whose table holds one list: no kind, but
    // its commands take the list's arguments (see Command) without it, and
    // its handlers are <prefix>TABS(grid, tab, menu, label),
    // <prefix>TECLAS(key, grid, menu, window, label), <prefix>DBFVACIA().
    bool listCommands = false;
    // Not empty: the counter stands alone in a strip above the command menu,
    // which is titled with this text (the counter's menu holds no items).
    QString commandMenuTitle;
    // The stored order is not applied and is written back as it was read
    // (`defaultOrder` when there was none); otherwise the selected tab is.
    bool keepStoredOrder = false;
    int defaultOrder = 1;
    std::optional<PicturePane> picturePane;
    std::optional<SecondMenu> secondMenu;

    QString commandName(const QString& suffix) const { return prefix + suffix; }
    // A reference list's window: the commands take the kind (see Command).
    bool hasKind() const { return !kind.isEmpty(); }
    // The commands take the list's arguments: a kind, or a list of one kind.
    bool takesListArgs() const { return hasKind() || listCommands; }
    // True when this describes the list `name` (any case) of kind `kind`.
    bool is(const QString& list, const QString& kindLetter) const;
};

// What a collection's description names: its list (and the function that
// opens its window), its alias (also the commands' prefix), the counter's
// label, the window's title and bitmap, the empty-table message and the
// field titling the picture view.
struct CollectionNames {
    QString name;
    QString alias;
    QString label;
    QString title;
    QString titleBitmap;
    QString emptyMessage;
    QString titleField;
};
// A collection's description begun with `names`; the settings prefix is the
// alias in title case followed by "Abm-" ("LI": "LiAbm-").
Catalogue collection(const CollectionNames& names);

// The command menu the collection windows share: a separator, the item
// commands (add, edit, duplicate, delete, search, print), an inset, the
// window's own items `own` and a second inset (neither when `own` is empty),
// then the spreadsheet export, the grid set-up and the close.
struct CommandMenu {
    QString addCaption = QStringLiteral("Nuevo"); // "Nueva" where the item is feminine
    // The items' bitmaps named in lower case; the spreadsheet export keeps
    // its upper-case name.
    bool lowerCaseBitmaps = false;
    std::vector<MenuItem> own {};
};
std::vector<MenuItem> commandMenu(const CommandMenu& menu);
// The own items of a collection that lends its items and keeps a picture of
// each: the return, and the picture view.
std::vector<MenuItem> loanItems();
// Appends the grid columns of such a collection to `columns`: the picture
// mark, the lent mark, the loan date and the borrower (`borrowerWidth`
// pixels wide).
void addLoanColumns(std::vector<Column>& columns, const QString& pictureField, const QString& loanDateField,
    const QString& borrowerField, int borrowerWidth);

// The description `Make` builds, made the first time it is asked for. The
// window names its item commands, so `RegisterEntries` defines them then,
// which is when the window is registered.
template <Catalogue (*Make)(), void (*RegisterEntries)()> const Catalogue& describedOnce()
{
    static const Catalogue desc = Make();
    static const bool commands = (RegisterEntries(), true);
    (void)commands;
    return desc;
}

// Defines the entry points of the catalogue `desc` by name; `desc` must live
// for the whole program (the descriptions are static). Defined:
//   <name>(kind)                   opens the window of the given kind (none
//                                  for a collection);
//   <prefix>TABS(grid, tab, menu)  the tab handler;
//   <prefix>TECLAS(key, grid, menu, tab, window)  the grid's key handler;
//   <prefix>DBFVACIA()             the empty-table guard;
//   for a list with a kind the handlers take it, as its other commands do:
//   <prefix>TABS(grid, tab, kind, menu, label),
//   <prefix>TECLAS(key, grid, menu, kind, window, label),
//   <prefix>DBFVACIA([kind]);
//   and, with a picture pane, <prefix>BARIMAGE(pane, split) and
//   REFRESH<prefix>IMAGE().
// The handlers act for the kind given, else for the kind whose window is
// open (the first registered kind of the list when none is). A list
// registered with one kind only opens without naming it. Registering a description again replaces
// the earlier one of the same list and kind.
void registerCatalogue(const Catalogue& desc);
// The registered description of list `name` (any case) and `kind`; nullptr
// when none is registered.
const Catalogue* findCatalogue(const QString& name, const QString& kind = {});

// What in `desc` does not match its table's declaration: a column, the
// picture or the title field that the table lacks, a tab whose tag the table
// has not, an alias of no table. Empty when all is well; each text names
// the description and the faulty name.
QStringList descriptionProblems(const Catalogue& desc);

// The settings the window keeps in section `Browse`.
struct WindowState {
    QString gridState;
    double split = 102;
    qint64 recno = 1;
    int order = 1;
};

// The split value a window may use in a client `clientWidth` pixels wide: a
// stored value outside the window is brought back inside it.
double clampSplit(double split, int clientWidth);

// Where a command runs: the grid to refresh, the command menu whose title is
// the counter (none from a picker), the selected tab (0: none) and the window
// that Esc closes.
struct CommandContext {
    kit::TXBrowse* grid = nullptr;
    ui::TVMenu* menu = nullptr;
    int tab = 0;
    QWidget* window = nullptr;
};

// The tab handler: selects the order of tab `tab` (a number outside the
// tabs changes no order), refreshes the grid and, with a menu, the counter.
void selectTab(const Catalogue& desc, kit::TXBrowse* grid, int tab, ui::TVMenu* menu);
// The grid's key handler (Windows virtual-key codes): Insert adds, Enter
// edits, Delete deletes, Esc closes the window, a letter (and a keypad digit
// where the catalogue allows it) opens the search pre-typed with it.
void handleKey(const Catalogue& desc, int vk, const CommandContext& context);
// Runs a command as its menu item or key would.
void runCommand(const Catalogue& desc, Command command, const CommandContext& context, const QVariant& preTyped = {},
    const QString& entry = {});
// The empty-table guard: true, after the stop message, when the current
// record of the catalogue's table has no key in the current order.
bool emptyGuard(const Catalogue& desc);
// Rewrites the window counter in the menu's title (nothing without a menu).
void refreshCounter(const Catalogue& desc, ui::TVMenu* menu);

class CatalogueWindow : public QObject {
    Q_OBJECT
public:
    // Opens the window of `desc` (the catalogue's entry function). Nothing
    // opens when the window guard refuses or the tables cannot be opened.
    static void openWindow(const Catalogue& desc);
    // The open collection window, when it shows the list `name` (any case)
    // of kind `kind` (any open window when `name` is empty); nullptr otherwise.
    static CatalogueWindow* open(const QString& name = {}, const QString& kind = {});

    const Catalogue& description() const { return desc_; }
    ui::TFsdi* container() const { return fsdi_; }
    kit::TXBrowse* grid() const { return grid_; }
    ui::TVMenu* menu() const { return menu_; }
    // The menu holding the commands: the counter's own, or the one below the
    // counter strip.
    ui::TVMenu* commandMenu() const { return commandMenu_ ? commandMenu_.data() : menu_.data(); }
    ui::TVMenu* secondPane() const { return pane_; }
    ui::TTabs* tabs() const { return tabs_; }
    ui::TZoomImage* pictureBox() const { return picture_; }
    dbf::Table* table() const;

    // The window's own context for commands and keys.
    CommandContext context() const;
    void selectTab(int tab) { catalogue::selectTab(desc_, grid_, tab, menu_); }
    void handleKey(int vk) { catalogue::handleKey(desc_, vk, context()); }
    void run(Command command, const QString& entry = {}) { runCommand(desc_, command, context(), {}, entry); }
    // Makes the picture box of the picture pane (split value `split`) and
    // shows the current item's picture.
    void makePictureBox(double split);
    // Shows the current item's picture, or hides the box when there is none.
    void refreshPicture();
    void refreshCounter() { catalogue::refreshCounter(desc_, menu_); }
    // After a write that failed on the window's table's index (and said so),
    // that index refuses every later request: the table is opened again, so
    // that the grid and the counter show its records. When its index does
    // not open any more, the table is opened without it, for reading only,
    // and the window says so; when the table cannot be opened at all, the
    // window says why and its grid stays empty. Nothing is done while a
    // modal dialog is open (a form may still be using the table).
    void recoverFailedIndex();
    // Why the window's table is open for reading only after such a reopen
    // (the message that said so); empty otherwise.
    const QString& readOnlyWhy() const { return readOnlyWhy_; }
    // The path of the current item's picture file when it exists; empty otherwise.
    QString currentPicturePath() const;

private:
    CatalogueWindow(const Catalogue& desc, ui::TFsdi* fsdi);
    void build(const WindowState& state);
    void buildGrid(const WindowState& state);
    void buildMenu(double split);
    void buildSecondPane(double split);
    void buildTabs(const WindowState& state, double split);
    void addItems(ui::TVMenu* menu, const std::vector<MenuItem>& items);
    void selectInitialOrder(int tab);
    void placeOnStoredRecord(qint64 recno);
    void firstShown();
    bool closing();

    Catalogue desc_;
    QPointer<ui::TFsdi> fsdi_;
    QPointer<kit::TXBrowse> grid_;
    QPointer<ui::TVMenu> menu_;
    QPointer<ui::TVMenu> pane_;
    QPointer<ui::TVMenu> commandMenu_;
    QPointer<ui::TTabs> tabs_;
    QPointer<ui::TZoomImage> picture_;
    std::shared_ptr<TableRowSource> source_;
    double split_ = 102;
    QString storedOrder_; // the Order key as read, for keepStoredOrder
    QString readOnlyWhy_;
};

// The settings of `desc`'s window (its own prefix: one per list and kind) as
// the window reads them on opening.
WindowState readWindowState(const Catalogue& desc);

} // namespace catalogue
