// Tip of the day: one numbered tip from a tips file ("tips.ini"), stepping
// through the tips with "S&iguiente", remembering where it stopped and
// whether to appear at start-up. The program only reads the tips and writes
// back the next number and the start-up choice.
#pragma once

#include <QString>

class QPlainTextEdit;

// Shows the dialog unless the window guard refuses, the file is missing, or
// (at start-up) the user switched it off.
void TIPOFDAY(const QString& tipsFile, bool atStartUp);
// Shows tip `number` (the first tip when the file holds no such tip) in the
// text control and stores the number after it, which it returns.
int NEXTTIP(int number, const QString& tipsFile, QPlainTextEdit* text);
// Writes the start-up choice.
void SHOWMYTIP(bool show, const QString& tipsFile);

// Defines the entry point "TIPOFDAY".
void registerTipEntries();
