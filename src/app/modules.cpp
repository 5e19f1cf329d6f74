#include "app/modules.h"

#include "backup/zipbackup.h"
#include "catalogues/collections.h"
#include "datacmd/entries.h"
#include "reference/cascade.h"
#include "reference/integrityplan.h"
#include "reference/listwindows.h"
#include "reference/refforms.h"
#include "reports/xmlexport.h"
#include "shell/configapp.h"
#include "shell/help.h"
#include "shell/importversion.h"
#include "shell/tips.h"

void registerModules()
{
    registerTipEntries();
    registerHelpEntries();
    registerConfigEntries();
    registerImportEntries();
    registerDataLayer();
    registerBackupEntries();
    registerXmlEntries();
    registerCollections();
    reference::registerReferenceEntries();
    reference::registerListWindows(catalogue::registerCatalogue);
    reference::registerReferenceForms();
    reference::registerIntegrity();
}
