// The printed list of a reference list (`AUIMPRIMIR`, `EDIMPRIMIR` ...):
// every entry of the kind in name order, through the report dialog
// `TInforme` with the list's six column arrays and its report key ("AULI",
// "EDSO" ...), closed by the kind's total text and the number of entries.
// GUI thread only.
#pragma once

#include "reference/listwindows.h"
#include "reports/informe.h"

namespace kit {
class TXBrowse;
}

namespace reference {

// The columns the list's report offers (field, title, width, shown,
// picture, total), its titles already those of the kind.
reports::ReportColumns reportColumns(const ListWindow& window);

// Runs the list's one report kind (all the entries of the kind, in name
// order) on the device chosen in `informe`, with the closing total line, and
// stores the dialog's choices (End). The list's table keeps its order and
// current record.
void printList(reports::TInforme& informe, const ListWindow& window);

// `..IMPRIMIR`: the report dialog and the report; `grid` is refreshed and
// takes the focus afterwards.
void IMPRIMIR(const ListWindow& window, kit::TXBrowse* grid);

// Defines <prefix>IMPRIMIR.
void registerPrintEntries(const QString& prefix);

} // namespace reference
