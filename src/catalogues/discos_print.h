// Printing from the discs window: the discs report dialog (`MUIMPRIMIR`)
// with its thirteen report kinds, the record card of the current disc with
// its tracks (`MUIMPRIMIRFICHA`, body `MUIMPRIMIRFICHA2`) and its loan
// receipt (`MUIMPRIMIRJUSTIF`, body `MUIMPRIMIRJUSTIF2`), which the disc
// form and the loan book also print.
//
// The kind "Discos de un soporte" lists the discs whose medium text (the one
// the form writes and the window shows) is the medium chosen, in the
// window's order.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <cstdint>

namespace kit {
class TXBrowse;
}
namespace itemprint {
struct PrintDescription;
}

// The 21 columns the discs lists offer.
reports::ReportColumns discsReportColumns();
const itemprint::PrintDescription& discsPrintDescription();

void MUIMPRIMIR(kit::TXBrowse* grid);
void MUIMPRIMIRFICHA(reports::TInforme& informe, bool cover);
void MUIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno, bool cover);
void MUIMPRIMIRJUSTIF();
void MUIMPRIMIRJUSTIF2(reports::TReport& report, std::uint32_t recno);

// Defines "MUIMPRIMIR" and "MUIMPRIMIRJUSTIF".
void registerDiscsPrintEntries();
