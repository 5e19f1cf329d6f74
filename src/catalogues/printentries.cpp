#include "catalogues/printentries.h"

#include "catalogues/canciones_print.h"
#include "catalogues/discos_print.h"
#include "catalogues/internet_print.h"
#include "catalogues/libros_print.h"
#include "catalogues/software_print.h"
#include "catalogues/videos_print.h"

void registerCataloguePrintEntries()
{
    registerBooksPrintEntries();
    registerDiscsPrintEntries();
    registerSongsPrintEntries();
    registerVideosPrintEntries();
    registerSoftwarePrintEntries();
    registerInternetPrintEntries();
}
