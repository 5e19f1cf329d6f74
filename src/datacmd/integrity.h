// The integrity pass of the re-index (`UT_INTEGRIDAD`) in the program: the
// pass of data/integrity.h run over the program's work areas, driving the
// re-index dialog's label and bar, and the request for the code of a lent
// item that has none (`UT_PEDIRCODIGO`).
//
// The pass's plan comes from the reference lists' descriptions, which sit
// above this layer: the reference module hands it over at start-up
// (setIntegrityPlan). Until then the pass refuses to run.
//
// Thread-safety: GUI thread only.
#pragma once

#include "data/integrity.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QProgressBar;

using IntegrityPlanSource = std::function<const data::integrity::Plan&()>;
void setIntegrityPlan(IntegrityPlanSource source);

// Whether the pass can start before the table under `alias` is open: it
// only walks it (the table holds no list and is not the loan book). False
// while no plan is set.
bool passCanWaitFor(std::string_view alias);

// Tables whose tags a re-index is still building when it runs the pass (by
// alias), and how the pass waits for one: true when its build ended well
// (a failure is the re-index's to say). The pass opens the others, then
// each of these before its walk; while it waits, messages go through.
struct LateTables {
    std::vector<std::string> aliases;
    std::function<bool(std::string_view alias)> await;
};
// Set by the re-index around its call of the pass; none otherwise.
void setLateTables(LateTables tables);

// `UT_INTEGRIDAD`: runs the pass with all tables open (`DB_OPENALL`), showing
// "Comprobando integridad" in `label` and moving `bar` (0 to 9) once per
// table walked; the tables are closed afterwards. Without a label and bar it
// shows a progress dialog of its own ("UT_INTEGRIDAD_ES"). True when the
// pass ran to its end; a failure to open the tables or an engine error has
// been said in a box (the tables then hold the passes done).
bool UT_INTEGRIDAD(QLabel* label = nullptr, QProgressBar* bar = nullptr);

// The kind letters of the code request: "L" book, "M" disc, "V" video, "S"
// software.
QChar kindLetter(loanbook::ItemType type);

// The code request's dialog ("UT_PEDIRCODIGO", "Código necesario") for the
// item of kind `kind` titled `title`: it closes only on "&Aceptar" with a
// code that the kind's code check accepts in mode "add" (`LICLAVE`,
// `MUCLAVE`, `VICLAVE`, `SOCLAVE`; a check that is missing or answers
// amiss is an unexpected error and the code is not taken). A kind of item
// that is not lent is an unexpected error too, and no code is asked.
// Returns the code accepted.
QString askItemCode(QChar kind, const QString& title);

// `UT_PEDIRCODIGO`: the request for the current item of the work area of
// `kind`; the code given is written into the item's code field and
// committed.
void UT_PEDIRCODIGO(const QString& kind);

// Defines "UT_INTEGRIDAD" (label, bar) and "UT_PEDIRCODIGO" (kind).
void registerIntegrityEntries();
