// Where the program's files live and how paths are put together.
//
// "The program folder" is the executable's folder when the program may write
// there (a portable install); otherwise the user's data folder
// ($XDG_DATA_HOME/kestrova). Stored paths keep their case and may use either
// separator; a folder and a file name are joined with exactly one separator.
#pragma once

#include <QString>

// The program folder, ending in a separator.
QString programFolder();

// `folder` and `name` with exactly one separator between them.
QString joinPath(const QString& folder, const QString& name);

// A stored path as this system spells it: '\' becomes '/'.
QString nativePath(const QString& stored);

// The existing file of `folder` whose name matches `name` in any case
// ("LIBROS.DBF" for "libros.dbf"), or the joined path when none exists.
QString findFileNoCase(const QString& folder, const QString& name);
bool fileExistsNoCase(const QString& folder, const QString& name);

// The path without the file name's own extension ("c:\x.y\prog.exe" gives
// "c:\x.y\prog"); a name without an extension is returned whole.
QString TAKEOFFEXT(const QString& path);
