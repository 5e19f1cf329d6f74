// Printing from the loan book window (`NOIMPRIMIR`): the report dialog with
// the report key "NO" and its eight kinds — the entries of the window's
// order, of one item type, of one borrower, of a period of loan dates, and
// the loan receipt of the current entry's item, printed by that item's
// catalogue (`LIIMPRIMIRJUSTIF`, `MUIMPRIMIRJUSTIF`, `VIIMPRIMIRJUSTIF`,
// `SOIMPRIMIRJUSTIF`, reached by name: a catalogue that has not defined
// its receipt prints nothing).
//
// Whatever the kind, the loan book's order, current record and scopes are
// the same afterwards as before, and no filter is left on it.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kit {
class TXBrowse;
}

// The five columns of the loan lists.
reports::ReportColumns loansReportColumns();

// The choices of the first page of the loan book's report dialog.
struct LoansChoice {
    int kind = 1; // 1 to 8, the radio position
    QString borrower; // kind 6
    QDate from, to; // kind 7; an empty "desde" has no lower bound
};

// The radio ids of the first page, in kind order.
const QList<int>& loansKindIds();

// The borrowers of the loan book, each once (compared upper-cased without
// trailing blanks), in the collation's order: the names kind 6 offers.
QStringList loanBorrowers();

// Runs the report of `choice` on the device chosen in `informe` over the
// loan book (kinds 1 to 7 end with "Total préstamos: " and the count), or
// the receipt of the current entry's item (kind 8); then stores the
// dialog's choices (End) and puts the loan book back where it was.
void printLoans(reports::TInforme& informe, const LoansChoice& choice);

// `NOIMPRIMIR`: the empty guard, the report dialog and the chosen report;
// `grid` is refreshed and focused afterwards.
void NOIMPRIMIR(kit::TXBrowse* grid);

// Defines "NOIMPRIMIR" as an entry point.
void registerLoansPrintEntries();
