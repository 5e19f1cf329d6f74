// The program's table engine state: the one set of work areas every module
// opens its tables in, the engine's defaults that the start-up sets
// (`DB_SETUP`), and the data folder the tables live in.
//
// A table opened here opens with its structural index (the .cdx of the same
// name) unless it is opened with OpenOptions::noIndex.
//
// Thread-safety: GUI thread only, like the work areas themselves.
#pragma once

#include "platform/dbf/workareas.h"

#include <QString>
#include <filesystem>

namespace data {

// The program-wide work areas (`DB_SETUP` configures them).
dbf::WorkAreas& workAreas();

// The engine's defaults, as the start-up sets them.
struct EngineSettings {
    QString dateFormat = QStringLiteral("dd-mm-yyyy");
    bool century = true; // four-digit years are shown
    bool deletedHidden = true; // deleted records are in no order and no scan
    int epoch = 0; // first year of the window for two-digit years
};
const EngineSettings& engineSettings();

// The data folder: the application object's `cDbfPath`, unless a folder was
// set with setDataFolder. Empty when neither exists.
std::filesystem::path dataFolder();
// Makes `folder` the data folder (developer tools, tests); an empty path goes
// back to the application object's.
void setDataFolder(const std::filesystem::path& folder);

// A path as the tables' file calls want it, from a stored folder text.
std::filesystem::path toPath(const QString& folder);
QString fromPath(const std::filesystem::path& path);

} // namespace data

// `DB_SETUP`: the table engine's defaults: tables with compound indexes and
// memo files, dates "dd-mm-yyyy" with four-digit years, deleted records hidden
// from every order and scan, and two-digit years read in the hundred years
// that begin twenty years before the current one.
void DB_SETUP();

// `DBCLOSEALL`: closes every work area. An error writing a table on its way
// out is said with its cause (datacmd/causes.h); the areas are freed in any
// case.
void DBCLOSEALL();
