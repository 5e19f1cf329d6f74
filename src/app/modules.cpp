#include "app/modules.h"

#include "data/entries.h"
#include "shell/tips.h"

void registerModules()
{
    registerTipEntries();
    registerDataLayer();
}
