// The search every catalogue window shares: a small dialog that asks for a
// value of the field of the selected order tab, a scan of the whole table
// that collects the matching items, and a results list in which moving moves
// the table, Enter or a double click opens the item's form, "&Aceptar" keeps
// the chosen item and "&Cancelar" goes back to the item of the start.
//
// The scan reads the table's records in file order, in blocks, straight from
// their stored bytes (deleted records skipped), and marks the matches; the
// results are then the marked records in the key order of the title tag (of
// the tab's own tag when the tab shows its own first column), so they come
// sorted as the engine sorts names, with no sort of their own. The results
// list reads its rows from the table as it shows them.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace catalogue {
struct Catalogue;
}
namespace dbf {
class Table;
}
namespace kit {
class TXBrowse;
}
namespace ui {
class TVMenu;
}

namespace itemsearch {

// What the dialog asks for one tab.
struct Prompt {
    QString line; // "Introduzca el Título del Libro"
    QString label; // "Título:"
    int width = 0; // a text value's width; 0 for a date
    bool isDate() const { return width == 0; }
};

// The dialog (`DLG_BUSCAR`): `preTyped` (a text value only) starts the value
// with that character. Accepted: a text value upper-cased without trailing
// blanks, a date as its eight digits (empty for an empty date). Cancelled:
// nothing.
std::optional<QString> askValue(const QString& title, const Prompt& prompt, const QString& preTyped);

// One row of the results: three texts shown and the record number.
struct Row {
    QString first, second, third;
    std::uint32_t recno = 0;
};

// A test on the stored bytes of one field of a record.
using FieldTest = std::function<bool(std::string_view field)>;

// The "contains" test of a text field: the upper-cased field holds
// `upperText`; an empty text matches nothing.
FieldTest containsTest(const QString& upperText);
// The field's stored bytes without trailing blanks equal `text` exactly
// (dates: eight digits); an empty text matches nothing.
FieldTest equalsTest(const QString& text);
// A number field whose value equals `text` read as a number.
FieldTest numberEqualsTest(const QString& text);

// A scan's progress: records read so far of the total; false stops it.
using ScanProgress = std::function<bool(std::uint32_t done, std::uint32_t total)>;

// The records of `table` whose field `field` passes `test`, in the key order
// of the tag `orderTag`. Empty when the field or the tag is unknown, and
// nothing when `progress` stopped the scan. The table's current record and
// order stay.
std::optional<std::vector<std::uint32_t>> scan(dbf::Table& table, const QString& field, const FieldTest& test,
    const QString& orderTag, const ScanProgress& progress = {});

// The row that the columns `columns` (three names) of record `recno` make.
Row rowOf(dbf::Table& table, std::uint32_t recno, const QStringList& columns);

// The results dialog (`MA_ENCONTRADOS`) over the records `recnos`, one row
// each in that order, made by `rowAt` (given the row's index) only when the
// list shows it: `table`
// switches to `tag` and follows the list; `edit` opens the form of the
// current item with the results grid. Returns whether it was accepted.
struct ResultsColumns {
    QStringList headers; // "Título", "Autor", "Materia"
    QList<int> widths; // 260, 160, 140
};
bool showResults(const std::vector<std::uint32_t>& recnos, const std::function<Row(std::size_t i)>& rowAt,
    const ResultsColumns& columns, dbf::Table& table, const QString& tag,
    const std::function<void(kit::TXBrowse* grid)>& edit);

// One order tab of a catalogue's search: what the dialog asks, the field
// tested and how.
struct Tab {
    const char16_t* line; // "Introduzca el Título del Libro"
    const char16_t* label; // "Título:"
    int width; // a text value's width; 0 for a date
    const char* field; // "LITITULO"
    FieldTest (*test)(const QString& text) = containsTest;
    const char* firstColumn = nullptr; // shown first instead of the usual first column
};

// A catalogue's search: its tabs and texts, the columns of its results and
// the form that edits a result.
struct Search {
    const char* area; // "LI"
    const catalogue::Catalogue& (*catalogue)();
    QString title; // "Búsqueda de Libros"
    QString notFound; // "No se ha encontrado ningún libro."
    std::span<const Tab> tabs; // one per order tab, in its order
    bool noTabIsFirst = false; // tab 0 (no tab) asks as the first tab
    QStringList columns; // the three fields of a row
    ResultsColumns results;
    std::function<void(kit::TXBrowse* grid)> edit;
    // Completes the rows of a scan (a column the stored bytes do not hold).
    std::function<void(dbf::Table& table, std::vector<Row>& rows)> completeRows = {};
    bool counterTakesLabel = false; // the counter is written with the caller's label
    QString imageEntry = {}; // refreshes the picture pane after the search
};

// The prompt of tab `tab`; an empty prompt outside the tabs.
Prompt promptOf(const Search& search, int tab);

// The records whose field of tab `tab` passes the tab's test for `text`,
// sorted by their first column (title, or the tab's own field); none outside
// the tabs or without the table, nothing when `progress` stopped the scan.
std::optional<std::vector<std::uint32_t>> findRecords(
    const Search& search, int tab, const QString& text, const ScanProgress& progress = {});

// The rows of those records (findRecords), as the results list shows them.
std::vector<Row> wildSeek(const Search& search, int tab, const QString& text);

// The results list of `search`; true when accepted.
bool showFound(const Search& search, const std::vector<Row>& rows);

// The whole search of tab `tab` from a catalogue window: nothing when Ctrl
// or Alt was held with the pre-typed key or the catalogue is empty; else the
// dialog, the scan, the results or the not-found message, and then the tab's
// order again, the grid refreshed and focused, the counter (with `label` when
// the catalogue takes it) and the picture pane.
void run(const Search& search, kit::TXBrowse* grid, ui::TVMenu* menu, int tab, const QString& preTyped,
    const QString& label);

// How long a scan of `run` goes on before it shows its progress with
// "&Cancelar" (500 ms; tests make it 0). Cancelling goes back to the item
// of the start, with no message.
void setProgressDelay(int ms);

// Defines the entry `name` (grid, menu, tab, pre-typed key[, label]) that
// runs the search `search()` describes.
void defineSearchEntry(const QString& name, const Search& (*search)());

} // namespace itemsearch
