#include "catalogues/printentries.h"

#include "catalogues/discos_print.h"
#include "catalogues/software_print.h"
#include "catalogues/videos_print.h"

void registerCataloguePrintEntries()
{
    registerDiscsPrintEntries();
    registerVideosPrintEntries();
    registerSoftwarePrintEntries();
}
