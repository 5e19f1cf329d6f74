// Printing from the internet-addresses window: the report dialog
// (`INIMPRIMIR`) with its five report kinds and the record card of the
// current address (`INIMPRIMIRFICHA`, body `INIMPRIMIRFICHA2`). Addresses
// are not lent: there is no receipt.
//
// A rating outside 1 to 5 prints empty on the card.
//
// GUI thread only.
#pragma once

#include "reports/informe.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kit {
class TXBrowse;
}
namespace itemprint {
struct PrintDescription;
}

// The twelve columns the address lists offer.
reports::ReportColumns internetReportColumns();
const itemprint::PrintDescription& internetPrintDescription();

void INIMPRIMIR(kit::TXBrowse* grid);
void INIMPRIMIRFICHA(reports::TInforme& informe);
void INIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno);

// Defines "INIMPRIMIR".
void registerInternetPrintEntries();
