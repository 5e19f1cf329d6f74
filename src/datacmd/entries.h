// The data layer's entry points by name: the structure rebuild, the re-index,
// the table opening and the engine's set-up that the start-up calls, and the
// shared routines that other modules and the GUI kit reach by name (opening
// web and mail addresses, the free-resources query).
#pragma once

// Defines every entry point of the data layer and installs the reader of the
// completion lists (called once at start-up).
void registerDataLayer();
