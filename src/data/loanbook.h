// The loan book (`notas.dbf`, alias NO) kept in step with the lent items of
// the four catalogues that lend: books, discs, videos and software. This is
// the one place that writes loan-book entries outside the integrity pass:
// the catalogue forms call lend/relend/endLoan, the loan-book window calls
// returnEntry, and the start-up calls finishPendingReturn.
//
// Text is what the tables store: Windows-1252 bytes (convert with
// kit::toAnsi / kit::fromAnsi at the widgets). Texts are compared as the
// program compares names: upper-cased, trailing blanks ignored, cut to the
// narrower of the two fields.
//
// An entry is found by its type and item code; where the code is empty,
// or several entries (or items) share it, the title decides. Every call
// works on tables open for writing (the program's work areas, or a table a
// tool opened) and leaves their order and current record as it found them,
// except where it says otherwise.
//
// A return writes two tables: the item first (its loan cleared, committed),
// then the entry (deleted, committed). A small marker file beside the loan
// book names the entry while the two writes are under way; a crash between
// them leaves an entry whose item is no longer lent, and
// finishPendingReturn, run at start-up, removes it. Never the reverse: an
// item is not left lent without its entry by a return.
//
// A new loan writes two tables as well: the item first (lent, committed),
// then its entry (appended, committed). beginLend writes a second marker,
// naming the item, before the item is written, and endLend removes it once
// the entry is committed; a crash in between leaves an item lent without
// its entry, and finishPendingLend, run at start-up, makes the entry. An
// item whose write never happened is not lent, and nothing is made.
//
// Not thread-safe: GUI thread only, like the tables themselves.
#pragma once

#include "platform/dbf/date.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace loanbook {

// `NOTIPO`.
enum class ItemType { Book = 1, Disc = 2, Video = 3, Software = 4 };

// The type of a `NOTIPO` value; nullopt for anything else.
std::optional<ItemType> itemTypeOf(int notipo);

// Where an item of each type lives and which of its fields the loan book
// reads and the return clears.
struct ItemFields {
    std::string_view alias; // "LI", "MU", "VI", "SO"
    std::string_view code; // "LICODIGO", "MUCODIGO", "VINUMERO", "SOCODIGO"
    std::string_view title; // "LITITULO", ...
    std::string_view borrower; // "LIPRESTAD", ...
    std::string_view date; // "LIFECHAPR", "MUFCHPRES", "VIFCHPRES", "SOFECHA"
};
const ItemFields& itemFields(ItemType type);

// One loan, as the entry keeps it (Windows-1252 texts).
struct Loan {
    ItemType type = ItemType::Book;
    std::string code;
    std::string title;
    std::string borrower;
    dbf::Date date;
};

// Appends the entry of a new loan and commits.
dbf::Status lend(dbf::Table& notas, const Loan& loan);

// Appends the entry of a loan without committing, for a rebuild of the whole
// loan book that commits once at the end of a batch. The new entry stays
// current.
dbf::Status addEntry(dbf::Table& notas, const Loan& loan);

// The loan of the current record of `items` (a catalogue table of `type`),
// as its entry keeps it.
Loan loanOf(const dbf::Table& items, ItemType type);

// The loan of an item already lent changed (borrower, date): its entry,
// found by type and code (and title where the code is empty or shared),
// takes them and is committed; no entry: nothing, silently (ok).
dbf::Status relend(dbf::Table& notas, const Loan& loan);

// The item is no longer lent: its entry (found as above) is deleted and
// committed; none: nothing (ok).
dbf::Status endLoan(dbf::Table& notas, ItemType type, std::string_view code, std::string_view title);

// The record number of the live entry of an item (found as above), or 0.
dbf::Result<std::uint32_t> findEntry(dbf::Table& notas, ItemType type, std::string_view code, std::string_view title);

// The record number of the live item of `items` (the catalogue table of the
// type) that an entry with this code and title stands for, or 0. By code
// (tag CODIGO, upper-cased): one item with the code is it; several: those
// with the entry's title, and among them a lent one, are preferred. An empty
// code: an item with an empty code and the entry's title, a lent one first.
dbf::Result<std::uint32_t> findItem(dbf::Table& items, ItemType type, std::string_view code, std::string_view title);

// Whether the current record of `items` is lent: its borrower or its loan
// date is filled.
bool isLent(const dbf::Table& items, ItemType type);

enum class ReturnOutcome {
    returned, // the item's borrower and loan date cleared, the entry deleted
    itemMissing, // no item of the entry exists: nothing changed, the entry stays
    notAnEntry, // no live entry is current, or its type is unknown: nothing changed
};

// Records the return of the current entry of `notas`; `items` is the
// catalogue table of the entry's type (itemFields(type).alias). The item
// found by findItem has its borrower emptied and loan date cleared and is
// committed, then the entry is deleted and committed; no item: nothing is
// written and the loan book stays on the entry. Another item is never
// touched. After a return the loan book stays on the deleted entry (the
// caller moves on); `items` keeps its order and record. On an error the
// marker stays, so the next start finishes or leaves consistent what was
// begun.
dbf::Result<ReturnOutcome> returnEntry(dbf::Table& notas, dbf::Table& items);

// Records the return of the current item of `items` (a catalogue table of
// `type`), as the catalogue windows do: its entry is found by the item's
// code and title; none: false and nothing is changed. Otherwise the item's
// borrower and loan date are cleared and committed, then the entry deleted
// and committed, under the same marker as returnEntry. `items` stays on
// the item; the loan book keeps its order and record.
dbf::Result<bool> returnItem(dbf::Table& notas, dbf::Table& items, ItemType type);

// The marker of a return under way, beside the loan book.
std::filesystem::path pendingReturnPath(const dbf::Table& notas);

// The catalogue table of a type, or null when it is not open.
using ItemTables = std::function<dbf::Table*(ItemType)>;

// Finishes a return that a crash cut short: when the marker names an entry
// that is still live and whose item is no longer lent (or no longer exists),
// that entry is deleted and committed; an item still lent keeps its entry
// (the return simply did not happen). Then the marker is removed. True when
// an entry was removed; `title`, when given, then holds its title as the
// loan book stores it (trailing blanks cut). No marker: nothing (false).
dbf::Result<bool> finishPendingReturn(dbf::Table& notas, const ItemTables& items, std::string* title = nullptr);

// The marker of a new loan under way, beside the loan book.
std::filesystem::path pendingLendPath(const dbf::Table& notas);

// Before the item of a new loan is written: the marker naming its type, code
// and title, synced. A failure leaves no marker and the loan must not go on.
dbf::Status beginLend(dbf::Table& notas, const Loan& loan);

// The entry committed (or the item's write given up): the marker goes.
dbf::Status endLend(dbf::Table& notas);

// Finishes a new loan that a crash cut short: when the marker names an item
// that is lent and has no live entry, its entry is made from the item (as
// loanOf) and committed; an item not lent, or already with its entry, is
// left as it is. Then the marker is removed. True when an entry was made;
// `title`, when given, then holds the item's title (trailing blanks cut). No
// marker: nothing (false).
dbf::Result<bool> finishPendingLend(dbf::Table& notas, const ItemTables& items, std::string* title = nullptr);

} // namespace loanbook
