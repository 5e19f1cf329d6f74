#include "catalogues/printentries.h"

#include "catalogues/discos_print.h"

void registerCataloguePrintEntries() { registerDiscsPrintEntries(); }
