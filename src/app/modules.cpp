#include "app/modules.h"

#include "backup/zipbackup.h"
#include "data/entries.h"
#include "shell/help.h"
#include "shell/tips.h"

void registerModules()
{
    registerTipEntries();
    registerHelpEntries();
    registerDataLayer();
    registerBackupEntries();
}
