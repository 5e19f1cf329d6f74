#include "app/modules.h"

#include "shell/tips.h"

void registerModules()
{
    registerTipEntries();
}
