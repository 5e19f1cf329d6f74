#include "app/modules.h"

#include "data/entries.h"

void registerModules()
{
    // Each module adds its registration call here as it lands.
    registerDataLayer();
}
