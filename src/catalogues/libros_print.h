// Printing from the books window: the books report dialog (`LIIMPRIMIR`)
// with its twelve report kinds — ten lists in an order and scope of
// `libros.dbf`, the record card of the current book (`LIIMPRIMIRFICHA`,
// body `LIIMPRIMIRFICHA2`) and its loan receipt (`LIIMPRIMIRJUSTIF`, body
// `LIIMPRIMIRJUSTIF2`), which the books form also prints after a new loan.
//
// The lists walk the table's order within the chosen scope as the engine
// prints them; nothing is read ahead. Whatever the kind, the table's order
// and current record are the same afterwards as before, and its scopes are
// cleared.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace kit {
class TXBrowse;
}
namespace itemprint {
struct PrintDescription;
}

// The books' printing as the catalogues' print code takes it.
const itemprint::PrintDescription& booksPrintDescription();

// The 26 columns the books lists offer, with their default widths, pictures
// and totals.
reports::ReportColumns booksReportColumns();

// The choices of the first page of the books report dialog.
struct BooksChoice {
    int kind = 1; // 1 to 12, the radio position
    QString subject; // kind 2
    QString owner; // kind 3
    QString location; // kind 4
    QString author; // kind 5
    QString collection; // kind 6
    QString publisher; // kind 7
    int year = 0; // kind 8
    QDate from, to; // kind 9 ("desde" may be empty)
    bool cover = false; // kind 11: "Imprimir portada"
};

// Runs the report of `choice` on the device chosen in `informe` (whose
// dialog was accepted) over the books table, then stores the dialog's
// choices (End) and puts the table's order, scopes and record back.
void printBooks(reports::TInforme& informe, const BooksChoice& choice);

// `LIIMPRIMIR`: the report dialog and the chosen report; `grid` is
// refreshed and focused afterwards.
void LIIMPRIMIR(kit::TXBrowse* grid);

// `LIIMPRIMIRFICHA`: the record card of the current book, on the device
// chosen in `informe`, with the cover when `cover` and the book has one.
// The dialog's titles become the book's title and "Ficha del libro".
void LIIMPRIMIRFICHA(reports::TInforme& informe, bool cover);
// `LIIMPRIMIRFICHA2`: the card's body for book `recno`.
void LIIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno, bool cover);

// `LIIMPRIMIRJUSTIF`: the loan receipt of the current book on the preview,
// with the fonts and PDF name stored for the key "LI"; nothing is stored.
void LIIMPRIMIRJUSTIF();
// `LIIMPRIMIRJUSTIF2`: the receipt's body for book `recno`.
void LIIMPRIMIRJUSTIF2(reports::TReport& report, std::uint32_t recno);

// Defines "LIIMPRIMIR" and "LIIMPRIMIRJUSTIF" as entry points.
void registerBooksPrintEntries();
