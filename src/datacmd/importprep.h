// The check of an import's tables before they take the place of the present
// ones (shell/importversion.h): the copy of the old folder's tables, in a
// folder of its own beside the data, is given the present structure by the
// structure rebuild and is re-indexed with its integrity pass, as the data
// folder itself would be, while the present tables stay as they are. A table
// that cannot be read or rebuilt is named and stops the import there.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QString>

struct ImportCheck {
    bool ok = false; // the folder holds the eighteen tables, rebuilt and indexed
    QString error; // why not, for the user (empty when already said, or ok)
    QString warning; // something the user should know once the import stands
};

// `UT_PREPARARIMPORTACION`: rebuilds and re-indexes the tables of `folder`
// under the progress dialogs of the rebuild and the re-index. The data
// folder is `folder` while it runs, then the one it was; every table is
// closed afterwards.
ImportCheck UT_PREPARARIMPORTACION(const QString& folder);

// Defines "UT_PREPARARIMPORTACION" (folder): a map with "ok", "error" and
// "warning".
void registerImportPreparation();
