// Defines the entry points of every module that has any (the ribbon's
// commands, the data layer's tools ...), so they can be called by name.
#pragma once

void registerModules();
