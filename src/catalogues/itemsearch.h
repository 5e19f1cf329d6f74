// The search every catalogue window shares: a small dialog that asks for a
// value of the field of the selected order tab, a scan of the whole table
// that collects the matching items, and a results list in which moving moves
// the table, Enter or a double click opens the item's form, "&Aceptar" keeps
// the chosen item and "&Cancelar" goes back to the item of the start.
//
// The scan reads the table's records in file order, in blocks, straight from
// their stored bytes (deleted records skipped); the results are sorted by
// their first column, so the order walked does not show.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace dbf {
class Table;
}
namespace kit {
class TXBrowse;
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

// Walks every visible record of `table`, tests field `field` and makes a row
// of each match from the fields `columns` (three names) — sorted by the
// first column upper-cased. The table's current record and order stay.
std::vector<Row> scan(dbf::Table& table, const QString& field, const FieldTest& test, const QStringList& columns);

// The results dialog (`MA_ENCONTRADOS`) over `rows`: `table` switches to
// `tag` and follows the list; `edit` opens the form of the current item
// with the results grid. Returns whether it was accepted.
struct ResultsColumns {
    QStringList headers; // "Título", "Autor", "Materia"
    QList<int> widths; // 260, 160, 140
};
bool showResults(const std::vector<Row>& rows, const ResultsColumns& columns, dbf::Table& table, const QString& tag,
    const std::function<void(kit::TXBrowse* grid)>& edit);

} // namespace itemsearch
