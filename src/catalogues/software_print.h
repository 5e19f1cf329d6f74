// Printing from the software window: the software report dialog
// (`SOIMPRIMIR`) with its nine report kinds, the record card of the current
// program (`SOIMPRIMIRFICHA`, body `SOIMPRIMIRFICHA2`) and its loan receipt
// (`SOIMPRIMIRJUSTIF`, body `SOIMPRIMIRJUSTIF2`), which the software form and
// the loan book also print.
//
// The environment prints by name: a stored 0 as "DOS", a number outside the
// list as an empty text.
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

// The 20 columns the software lists offer.
reports::ReportColumns softwareReportColumns();
const itemprint::PrintDescription& softwarePrintDescription();

void SOIMPRIMIR(kit::TXBrowse* grid);
void SOIMPRIMIRFICHA(reports::TInforme& informe, bool picture);
void SOIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno, bool picture);
void SOIMPRIMIRJUSTIF();
void SOIMPRIMIRJUSTIF2(reports::TReport& report, std::uint32_t recno);

// Defines "SOIMPRIMIR" and "SOIMPRIMIRJUSTIF".
void registerSoftwarePrintEntries();
