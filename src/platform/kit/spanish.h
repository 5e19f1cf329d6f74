// The program speaks Spanish whatever the user's locale: Qt's own dialogs
// (the file and folder pickers, the standard buttons) included.
#pragma once

#include <QString>

class QCoreApplication;

namespace kit {

// Before the application object exists: Qt formats the dates of its file
// dialogs through the system's locale, which it reads from the environment
// once; this makes that locale's dates Spanish and leaves every other
// category as the user has it.
void useSpanishSystemDates();

// Once the application object exists: Qt's translations into Spanish, the
// few texts they lack, and Spanish as the locale Qt's widgets use for names
// (file types). Idempotent.
void installSpanishTexts(QCoreApplication& app);

// Why the system refused a file, from its error number, in the program's
// words and as the end of a sentence ("el disco está lleno"); empty for an
// error the program has no words of its own for.
QString systemErrorReason(int err);

} // namespace kit
