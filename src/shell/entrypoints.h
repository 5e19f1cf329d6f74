// Entry points called by name.
//
// The ribbon, the start-up and the data layer reach the windows and tools of
// other modules by the names those modules give their entry functions
// ("LIBROS", "UT_ACTUALIZAR", "DB_OPENALL" ...), with positional arguments.
// Each module defines its entries once at start-up (main() calls every
// module's registration function). Calling a name nobody has defined gives
// back the caller's fallback; in the program, where every module is there,
// it is a fault of the wiring and is reported as an unexpected error (error
// log and error dialog). Tests of one module alone call names of modules
// they leave out; the test that presses every command fails on them.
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

// What is done with a call of an undefined name (nothing by default).
// Returns the previous handler.
using UndefinedEntryHandler = std::function<void(const QString& name)>;
UndefinedEntryHandler setUndefinedEntryHandler(UndefinedEntryHandler handler);

// Makes every call of an undefined name an unexpected error from now on.
void reportUndefinedEntries();
