// Printing from the songs window: the songs report dialog (`CNIMPRIMIR`)
// with its five report kinds and the record card of the current song with
// the discs it is on (`CNIMPRIMIRFICHA`, body `CNIMPRIMIRFICHA2`). Songs are
// not lent: there is no receipt.
//
// The card's discs are those holding a track whose title is the song's
// title (compared upper-cased, trailing blanks ignored), not the tracks of
// songs whose title merely begins with it.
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

// The six columns the songs lists offer.
reports::ReportColumns songsReportColumns();
const itemprint::PrintDescription& songsPrintDescription();

void CNIMPRIMIR(kit::TXBrowse* grid);
void CNIMPRIMIRFICHA(reports::TInforme& informe);
void CNIMPRIMIRFICHA2(reports::TReport& report, std::uint32_t recno);

// Defines "CNIMPRIMIR".
void registerSongsPrintEntries();
