// Printing from the videos window: the videos report dialog (`VIIMPRIMIR`)
// with its thirteen report kinds, the record card of the current video
// (`VIIMPRIMIRFICHA`, body `VIIMPRIMIRFICHA2`) and its loan receipt
// (`VIIMPRIMIRJUSTIF`, body `VIIMPRIMIRJUSTIF2`), which the video form and
// the loan book also print.
//
// A support number outside the list ("VHS" to "Otro") prints as an empty
// text, as 0 (no support chosen) does.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <QString>
#include <cstdint>

namespace kit {
class TXBrowse;
}
namespace itemprint {
struct PrintDescription;
}

// The 30 columns the videos lists offer.
reports::ReportColumns videosReportColumns();
const itemprint::PrintDescription& videosPrintDescription();

void VIIMPRIMIR(kit::TXBrowse* grid);
void VIIMPRIMIRFICHA(reports::TInforme& informe, bool cover);
void VIIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno, bool cover);
void VIIMPRIMIRJUSTIF();
void VIIMPRIMIRJUSTIF2(reports::TReport& report, std::uint32_t recno);

// Defines "VIIMPRIMIR" and "VIIMPRIMIRJUSTIF".
void registerVideosPrintEntries();
