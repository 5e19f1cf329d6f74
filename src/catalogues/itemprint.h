// Printing from a catalogue window, described as data: the report dialog of
// a catalogue (`<prefix>IMPRIMIR`) with its report kinds, the record card of
// the current item and its loan receipt (`<prefix>IMPRIMIRJUSTIF`).
//
// A catalogue describes its printing once (`PrintDescription`): the work
// area and report key, the columns its lists offer, its report kinds in radio
// order (caption control, order tag, how the chosen value scopes the list)
// and the rows of its card and receipt as label/value cells in columns. The
// code here builds the first page of the dialog from the kinds, selects the
// order and scope of the chosen kind, runs the list over the table as the
// engine walks it, and lays out the one-record reports.
//
// Whatever the kind, and however the report ends, the table's order and
// current record are the same afterwards as before, and its scopes and any
// filter a kind set are cleared.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace dbf {
class Table;
}
namespace kit {
class TXBrowse;
}

namespace itemprint {

// How a report kind selects the items it prints.
enum class Selection {
    All, // every item, in the window's current order
    ByName, // `tag`, both scope ends the chosen name upper-cased, trailing blanks cut
    Year, // `tag`, both scope ends the year in four characters
    DateRange, // `tag`, scoped from the first date to the second as yyyymmdd
    Lent, // `tag` (the lent items, by loan date), no scope
    Filter, // the window's current order, only the items `keep` accepts for the chosen name
    Card, // the record card of the current item
    Receipt, // the loan receipt of the current item
};

// Where the list of a kind's combo comes from: the values of `field` in the
// order of `tag` of the table open under `alias` (the first preselected), or
// else the fixed names of `fixed`.
struct ListSource {
    QString alias, tag, field;
    QStringList fixed;
};

struct Kind {
    int radioId = 0;
    Selection selection = Selection::All;
    QString tag; // the order of ByName, Year, DateRange and Lent
    // The control enabled only while this kind is chosen: the combo (ByName,
    // Filter), the year field (Year), the "desde" field (DateRange), the
    // picture check box (Card); 0 for none.
    int control = 0;
    int control2 = 0; // the "hasta" field of DateRange
    int button = 0, button2 = 0; // the date buttons of DateRange
    ListSource list; // ByName and Filter
    // Filter: whether the table's current record belongs to the list of
    // `name` (the combo's choice, trailing blanks kept).
    std::function<bool(const dbf::Table&, const QString& name)> keep;
};

// The kinds, one maker per selection.
Kind allKind(int radio);
Kind nameKind(int radio, const char* tag, int combo, ListSource list);
Kind yearKind(int radio, const char* tag, int yearField);
Kind dateKind(int radio, const char* tag, int fromField, int toField, int fromButton, int toButton);
Kind lentKind(int radio, const char* tag);
Kind filterKind(int radio, int combo, ListSource list, std::function<bool(const dbf::Table&, const QString&)> keep);
Kind cardKind(int radio, int pictureCheck = 0);
Kind receiptKind(int radio);
// The list of a combo: `field` of `alias` in the order of `tag`.
ListSource listOf(const char* alias, const char* tag, const char* field);

// One cell of a card or receipt line: a fixed text, the value of a field
// (formatted by `picture` when one is given) or a value worked out from the
// current record, printed in `column` with the report's font `font`.
struct Cell {
    int column = 1;
    int font = 1;
    QString text;
    QString field;
    QString picture;
    std::function<QVariant(const dbf::Table&)> value;
};
// An empty row prints an empty line.
using Row = std::vector<Cell>;

Cell label(int column, const QString& text, int font = 2);
Cell field(int column, const QString& name, int font = 1, const QString& picture = {});
Cell computed(int column, std::function<QVariant(const dbf::Table&)> value, int font = 1);

// A one-record report: the card or the receipt.
struct Sheet {
    QString title2; // the second title ("Ficha del libro"); empty: this sheet is not offered
    std::vector<int> widths; // the blank columns
    std::vector<Row> rows;
    // Printed after the rows (on a card, before the memo), with the table on
    // the item; it may move other tables but must put them back.
    std::function<void(reports::TReport&, dbf::Table&)> block;
    QString memoField; // the memo, when it is not empty, after a heading
    QString memoHeading;
};

struct PrintDescription {
    QString alias; // the work area and the report key ("LI")
    QString titleField; // the item's title, the first title of card and receipt
    QString pictureField; // the picture path printed on the card; empty: none
    QString emptyMessage; // the empty-table guard's stop message
    QString closing; // "Total libros: "
    std::function<reports::ReportColumns()> columns;
    std::vector<Kind> kinds; // in radio order: kind n is kinds[n - 1]
    Sheet card;
    Sheet receipt;

    QString entry(const char* suffix = "") const
    {
        return alias + QStringLiteral("IMPRIMIR") + QString::fromLatin1(suffix);
    }
    QList<int> radioIds() const;
    // The kind number (1-based) of the first kind with `selection`; 0 when none.
    int kindOf(Selection selection) const;
};

// The choices of the first page: the kind and the value of its control.
struct Choice {
    int kind = 1;
    QString name; // ByName, Filter
    int year = 0; // Year
    QDate from, to; // DateRange ("desde" may be empty)
    bool picture = false; // Card
};

// Runs the report of `choice` on the device chosen in `informe` (whose
// dialog was accepted), then stores the dialog's choices (End) and puts the
// table's order, scopes, filter and record back.
void printChoice(const PrintDescription& desc, reports::TInforme& informe, const Choice& choice);

// `<prefix>IMPRIMIR`: the empty-table guard, the report dialog and the chosen
// report; `grid` is refreshed and focused afterwards.
void IMPRIMIR(const PrintDescription& desc, kit::TXBrowse* grid);

// `<prefix>IMPRIMIRFICHA`: the record card of the current item on the
// device of `informe`, its picture on top when `picture` and the item has a
// readable one; titled with the item's title and the card's, while the
// dialog keeps its own titles for the lists.
void IMPRIMIRFICHA(const PrintDescription& desc, reports::TInforme& informe, bool picture);
// `<prefix>IMPRIMIRFICHA2`: the card's body for record `recno`.
void IMPRIMIRFICHA2(const PrintDescription& desc, reports::TReport& report, std::uint32_t recno, bool picture);

// `<prefix>IMPRIMIRJUSTIF`: the loan receipt of the current item on the
// preview, with the fonts and PDF name stored for the report key; nothing
// is stored.
void IMPRIMIRJUSTIF(const PrintDescription& desc);
// The receipt on the device of `informe`.
void printReceipt(const PrintDescription& desc, reports::TInforme& informe);
// `<prefix>IMPRIMIRJUSTIF2`: the receipt's body for record `recno`.
void IMPRIMIRJUSTIF2(const PrintDescription& desc, reports::TReport& report, std::uint32_t recno);

// Defines "<prefix>IMPRIMIR" and, when the description has a receipt,
// "<prefix>IMPRIMIRJUSTIF". `desc` must live as long as the program.
void registerPrintEntries(const PrintDescription& desc);

// ------------------------------------------------- helpers for the blocks

// The text of a field without its trailing blanks.
QString fieldText(const dbf::Table& t, const char* field);
// One line of cells of the current record of `t`. With the sheet's column
// `widths`, a value followed by another cell on the line is cut short of
// that cell's column, so the two never print over each other.
void sayRow(reports::TReport& r, const dbf::Table& t, const Row& row, const std::vector<int>& widths = {});
void emptyLines(reports::TReport& r, int n);
// "Sí" or "No".
QString yesNo(bool value);

// Leaves a table's order and current record as they were found, and its
// scopes and filter cleared, however the work in between ends.
class KeepPosition {
public:
    explicit KeepPosition(dbf::Table& t);
    ~KeepPosition();
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

private:
    dbf::Table& t_;
    int order_;
    std::uint32_t recno_;
};

} // namespace itemprint
