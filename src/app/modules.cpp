#include "app/modules.h"

void registerModules()
{
    // Each module adds its registration call here as it lands.
}
