// The settings dialog (`UTCONFIGAPP`): the five folders and the three item
// code options. It also opens in forced mode at start-up when the data folder
// cannot be found; cancelling it then ends the program.
#pragma once

void UTCONFIGAPP(bool forced);

// Defines the entry point "UTCONFIGAPP".
void registerConfigEntries();
