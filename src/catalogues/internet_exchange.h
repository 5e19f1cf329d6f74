// Exporting internet addresses to an exchange file (.kvr) and importing them
// from one, from the "Importar y Exportar" menu of the internet-addresses
// window. The file's format is data/exchangefile.h; this module adds the
// dialogs, the questions and messages, the progress, and the table work:
//
// Export (`INEXPORT`): which addresses (all, one subject, a visit period),
// a file name and a description. The name is a plain name inside the
// exchange folder: no folder separators, no "..", no control characters. An
// existing file is replaced only after the user agrees. The lines go through
// the exchange work table (intermed.dbf, alias MD), which is copied to a file
// written beside the final one and renamed over it; success is said, with
// the real path, only once the whole file is in place.
//
// Import (`INIMPORT`): the file is read in memory (a file that is not an
// exchange file is refused with a message), its description shown with the
// question, and every sound address appended as a new record. An address
// whose web or mail address the program would refuse to open is not
// stored, nor are damaged or empty blocks; how many were left out is said.
// A code the table already has (the whole code) leaves the new address
// without a code. The addresses are committed in batches (one sync per
// batch of a few thousand or per half second of work, each batch stored
// whole or not at all), under a progress dialog with a "&Cancelar" button:
// a cancel keeps what was stored and says how many; a failed write gives up
// the batch it was in and says how many were stored, and why, in the
// program's words. Then, once the command that called the import has
// returned to the event loop, the window is closed, the data re-indexed
// (which recounts the subjects and adds missing languages and subjects) and
// the window opened again.
//
// The work table is empty before and after each export and import.
// Thread-safety: GUI thread only.
#pragma once

#include "data/exchangefile.h"
#include "platform/dbf/status.h"

#include <QDate>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

class QProgressBar;
class QWidget;
namespace kit {
class TXBrowse;
}

// What the export dialog chose.
struct ExportChoice {
    enum Selection { All = 1, Subject = 2, Visited = 3 };
    int selection = All;
    QString subject; // Subject: the subject's name as stored
    QDate from; // Visited: both days included; an invalid date is the empty date
    QDate to;
    QString description;
    QString fileName; // without extension
};

// Why `name` cannot name an export file, as the message the user sees;
// empty when it can. Blanks around the name do not count.
QString exportNameProblem(const QString& name);

// The file an export named `name` writes: the exchange folder `folder`, the
// name without the blanks around it, and ".kvr".
QString exportPath(const QString& folder, const QString& name);

// Whether an address of the table belongs to the export `choice` (the
// subject compared as stored, blank-padded; an empty visit date is earlier
// than any other).
bool exportSelects(const ExportChoice& choice, const exchange::Address& address);

// `INEXPORT`: the export command.
void INEXPORT();

// `INEXPORT2`: writes the addresses `choice` selects, in the current order
// of the address table, to `path`, through the work table (its lines
// committed in batches); `bar` (may be null) counts the addresses visited
// from `count`. `cancelled`, when given, is asked before each address: true
// stops the export, which then fails. On failure no file is left at `path`
// other than the one that was there before.
dbf::Status INEXPORT2(QProgressBar* bar, int& count, const ExportChoice& choice, const QString& path,
    const std::function<bool()>& cancelled = {});

// `INIMPORT`: the import command, from the window's menu with its grid.
void INIMPORT(QWidget* window, kit::TXBrowse* grid);

// What `INIMPORT2` did.
struct ImportOutcome {
    std::size_t stored = 0; // addresses appended and committed
    std::size_t refused = 0; // addresses the address rule refused
    bool cancelled = false; // the user stopped it (what was appended is kept)
    dbf::Status error; // the write that failed, when one did (the rest not stored)
    // Of `stored`, the last ones whose commit failed once they had reached
    // the table (their sync to the disk, say): in the file, but perhaps not
    // on the disk.
    std::size_t unsure = 0;
};

// Whether the address rule lets `address` into the table: its web address
// and its mail address, each either empty or one the program would open.
bool importAllowed(const exchange::Address& address);

// `INIMPORT2`: appends `addresses` (those importAllowed lets in: the import
// command checks them before it asks) to the address table in batches, each
// committed whole (exchange::AddressBatches); `bar` (may be null) counts them
// from `count`. `cancelled`, when given, is asked before each address: true
// stops the import, keeping what was appended. A failed write gives up the
// batch it was in: `stored` counts the addresses the table keeps.
ImportOutcome INIMPORT2(QProgressBar* bar, int& count, const std::vector<exchange::Address>& addresses,
    const std::function<bool()>& cancelled = {});

// Defines INEXPORT, INEXPORT2 and INIMPORT by name.
void registerInternetExchangeEntries();
