// The integrity pass over the data folder's tables: the derived data made
// consistent with the catalogues. Every usage counter is set to 0 and
// recounted from the items that cite its entry, every name an item cites
// that its list lacks is added to the list, the loan book is emptied and
// rebuilt from the lent items, and the fields kept from older versions are
// converted (data/legacy.h).
//
// What cites what is not written here: the pass runs a Plan, made from the
// reference lists' own descriptions (reference/integrityplan.h), that names
// for each table walked the fields it looks up, the list each one cites and
// whether the citation counts. Which tables lend and where their loans are is
// the loan book's knowledge (data/loanbook.h); which fields are legacy, the
// conversions' (data/legacy.h).
//
// Crash safety and repeatability:
//  1. Every value the pass writes is computed from the catalogues' records
//     and the reference lists' names alone, never from the counters or the
//     loan book it is rebuilding: a second run computes the same values.
//  2. A name is added to its list only when the list lacks it, so a name
//     added by a run that was cut short is found, not added again, by the
//     next one; names are added in the order the walk meets them.
//  3. Counters are set to 0 and committed before any is recounted; after each
//     table walked, the counters it moved are written with their running
//     totals and every table it changed is committed. A run cut short leaves
//     counters that are low, never doubled, and the next run sets them all.
//  4. The loan book is emptied by the engine's zap (a new empty file renamed
//     over the old one), then filled again; a cut-short run leaves it
//     readable and holding a part of the entries, and the next run empties
//     it again. The indexes of the tables a killed run had changed carry the
//     engine's "being changed" mark: the program refuses them and asks for a
//     re-index, which runs this pass again.
//     A run under way is recorded besides: a marker file in the data folder
//     (pendingPassPath), written and synced before the first write and
//     removed after the last commit, and held open (locked) meanwhile. The
//     next start finds the marker of a run cut short between two walks,
//     where no index bears a mark, and runs the pass again.
//  5. Conversions turn a legacy value into a value that does not convert
//     again, so a record converted before a crash is left as it is.
//  6. A code given to a lent item that had none is committed at once, before
//     its entry is made, and is not asked for again.
//
// The names the records of a walked table cite are looked up on a few
// threads of the pass's own, ahead of the walk, in the names as they were
// when the walk began; the walk itself, every write and every hook stay on
// the caller's thread, which looks up again whatever was added since.
//
// Not thread-safe: the caller's thread owns the tables for the whole run.
#pragma once

#include "data/loanbook.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace data::integrity {

// One reference list: the entries of one kind (or role) of a table.
struct ListDef {
    std::string alias; // the table's alias ("AU")
    std::string tag; // the tag holding exactly this list's entries, keyed by the upper-cased name
    std::string nameField; // "AUNOMBRE"
    int nameWidth = 0; // the name field's width
    std::string kindField; // the kind letter's field ("AUCATEGOR"); empty when the table has none
    char kind = 0; // the kind letter a new entry gets
    std::vector<std::pair<std::string, bool>> flags; // logical fields a new entry gets (the address book's roles)
    std::string counterField; // the usage counter; empty for a list that keeps none
};

// One field of a walked table that names an entry of a list.
struct Citation {
    std::string field; // "LIAUTOR"
    size_t list = 0; // index into Plan::lists
    bool counted = false; // the citation counts in the entry's usage counter
    // The tag of the walked table holding the records this citation applies
    // to (a person's subject cites the subject list of the person's kind);
    // empty: every record.
    std::string onlyInTag;
};

// One table walked, with its citations in the order each record's names are
// looked up.
struct Pass {
    std::string alias; // "LI"
    std::vector<Citation> citations;
};

struct Plan {
    std::vector<ListDef> lists;
    std::vector<Pass> passes; // in the order they run
};

// Records walked between two calls of Hooks::tick.
constexpr std::uint32_t kRecordsPerTick = 256;

// Where the pass finds its tables: the table open under an alias, or null.
using Tables = std::function<dbf::Table*(std::string_view alias)>;

struct Hooks {
    // A lent item without a code: returns the code it is to have, with
    // `items` on the item (the pass writes and commits it). Not given, or an
    // empty answer: the item keeps its empty code and its entry is found by
    // its title.
    std::function<std::string(loanbook::ItemType type, dbf::Table& items)> askCode;
    // After each pass with the number of passes done (1 after the first).
    std::function<void(int done)> passDone;
    // Every few hundred records walked (kRecordsPerTick), between records,
    // so that a program can let window messages through during a pass.
    std::function<void()> tick;
    // While a pass waits for the look-ups of its records, which run on other
    // threads, about every 10 ms: a program lets window messages through.
    // Called on the thread that runs the pass.
    std::function<void()> waiting;
    // Walked tables not open when the run starts (by alias): each is opened
    // by beforeWalk, and its part of the plan checked then, before its walk.
    // None may hold a list or be the loan book (the plan is refused).
    std::vector<std::string> late;
    // Before each walk, with the alias of the table walked, on the caller's
    // thread: a late table is opened here. A failure stops the run, the
    // walks done being committed.
    std::function<dbf::Status(std::string_view alias)> beforeWalk;
    // After each record of each pass is handled (its changes not yet
    // committed); for the tests that cut a run short.
    std::function<void(int pass, std::uint32_t recno)> TEST_afterRecord;
};

// What a run did.
struct Summary {
    std::uint64_t recordsVisited = 0;
    std::uint64_t namesAdded = 0; // entries appended to the lists
    std::uint64_t countersWritten = 0; // counter writes, the zeroing included
    std::uint64_t loans = 0; // loan-book entries made
    std::uint64_t converted = 0; // records whose legacy fields changed
    std::uint64_t codesGiven = 0; // codes written into lent items without one
};

// Checks the plan against the tables' fields and tags before anything is
// written: invalidArgument naming what is wrong.
dbf::Status checkPlan(const Plan& plan, const Tables& tables);

// Runs the pass over the tables open for writing (each under its alias,
// the loan book under "NO"). The tables end with their changes committed,
// in record order. The first error stops the run, the passes done being
// committed.
dbf::Result<Summary> run(const Plan& plan, const Tables& tables, const Hooks& hooks = {});

// The marker of a pass under way in the data folder `folder` (see above). A
// run that fails keeps it: the pass is owed until one runs to its end.
std::filesystem::path pendingPassPath(const std::filesystem::path& folder);

// Opens every table of the folder (data/schema.h) with its index, runs the
// pass and closes them. For tools, benchmarks and tests.
dbf::Result<Summary> runOnFolder(const std::filesystem::path& folder, const Plan& plan, const Hooks& hooks = {});

} // namespace data::integrity
