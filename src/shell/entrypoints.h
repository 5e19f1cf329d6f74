// Entry points called by name.
//
// The ribbon, the start-up and the data layer reach the windows and tools of
// other modules by the names those modules give their entry functions
// ("LIBROS", "UT_ACTUALIZAR", "DB_OPENALL" ...), with positional arguments.
// Each module defines its entries once at start-up (main() calls every
// module's registration function). Calling a name nobody has defined is a
// fault of the wiring: it is reported as an unexpected error (error log and
// error dialog) and gives back the caller's fallback. Tests replace entries
// with recorders, and may replace the report of undefined names.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

using EntryFunction = std::function<QVariant(const QVariantList& args)>;

// Defines (or replaces) the entry point `name` (matched in any case).
void defineEntry(const QString& name, EntryFunction function);
// Removes an entry point; calling it afterwards does nothing.
void undefineEntry(const QString& name);
bool hasEntry(const QString& name);

// Calls the entry point with its arguments. When nobody has defined it,
// nothing runs, the undefined name is reported and `fallback` is returned.
QVariant callEntry(const QString& name, const QVariantList& args = {}, const QVariant& fallback = {});

// What is done with a call of an undefined name; the default reports it as
// an unexpected error. Returns the previous handler; an empty one restores
// the default.
using UndefinedEntryHandler = std::function<void(const QString& name)>;
UndefinedEntryHandler setUndefinedEntryHandler(UndefinedEntryHandler handler);
