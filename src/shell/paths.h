// Where the program's files live and how paths are put together.
//
// "The program folder" is the user's data folder ($XDG_DATA_HOME/kestrova,
// by default ~/.local/share/kestrova), unless a kestrova.ini already stands
// beside the executable: then the executable's folder (a portable copy).
// Stored paths keep their case and may use either separator; a folder and a
// file name are joined with exactly one separator.
#pragma once

#include <QString>

// The program folder, ending in a separator; created when missing. The
// second form is given the executable's folder.
QString programFolder();
QString programFolder(const QString& executableFolder);

// A file the program ships beside its executable (tips.ini) is looked for in
// the program folder: when `path` does not exist yet and a file of its name
// stands beside the executable, that one is copied to `path` first, so the
// program's own copy can be written. Returns `path` as this system spells it.
QString seedShippedFile(const QString& path);
QString seedShippedFile(const QString& path, const QString& executableFolder);

// The folder the program's shipped files stand in: the executable's, unless
// set (an installation laid out otherwise, tests); empty goes back to it.
QString shippedFolder();
void setShippedFolder(const QString& folder);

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
