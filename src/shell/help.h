// The program's help file (`cHelpFile`: the program's path with ".chm" in
// place of its extension), opened with the desktop's viewer.
#pragma once

#include <QString>

// Opens the help file at its index / at a topic. A missing help file or a
// desktop without a viewer for it is reported in a warning box.
void HELPINDEX();
void HELPTOPIC(const QString& topic);

// Defines the entry points "HELPINDEX" and "HELPTOPIC".
void registerHelpEntries();
