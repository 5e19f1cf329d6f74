// The program's help: web pages in Spanish installed beside the program
// (`cHelpFile` names their index, ayuda/index.html), opened in the desktop's
// browser.
#pragma once

#include <QString>

// Opens the help at its index / at a topic's page (a topic that has no page
// of its own, such as the introduction, is the index). A missing help or a
// desktop without a browser is reported in a warning box.
void HELPINDEX();
void HELPTOPIC(const QString& topic);

// Defines the entry points "HELPINDEX" and "HELPTOPIC".
void registerHelpEntries();
