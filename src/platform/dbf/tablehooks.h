// The two places where indexes plug into an open table.
//
// A RecordSequence is an order the table walks: without one the table walks
// record order; with one (an index tag) go top, go bottom and skip follow it.
// The table still hides deleted records (when that setting is on) and records
// its filter rejects, so a sequence only has to give the next record number.
//
// A TableObserver hears of every change to the table's files before and after
// it happens, through one path: appended records, field writes, delete and
// recall all reach the file as one record write (with the image the file held
// before and the image written); commit, pack, zap and close have calls of
// their own. An index keeps its tags current from these calls.
#pragma once

#include "platform/dbf/status.h"

#include <cstdint>
#include <string_view>

namespace dbf {

class Table;

// Record numbers are 1-based; 0 means "none" (an empty order, or past its end).
class RecordSequence {
public:
    virtual ~RecordSequence() = default;

    virtual Result<std::uint32_t> first(Table& table) = 0;
    virtual Result<std::uint32_t> last(Table& table) = 0;
    // The record after (before) `recno` in this order. `recno` is the table's
    // current record, which may have been reached by goTo rather than by
    // this sequence.
    virtual Result<std::uint32_t> next(Table& table, std::uint32_t recno) = 0;
    virtual Result<std::uint32_t> prev(Table& table, std::uint32_t recno) = 0;
    // True when the sequence never gives a deleted record (an index tag
    // whose condition keeps them out), so the walk need not read a record
    // to hide it.
    virtual bool excludesDeleted() { return false; }
};

enum class Rewrite { pack, zap };

// Every call may return an error; a "before" error stops the operation (the
// table's files stay as they were) and is returned to the table's caller.
// An observer may read records (Table::peekRecord, the field readers) but
// must not move the table or change it from inside a call.
class TableObserver {
public:
    virtual ~TableObserver() = default;

    // A record image is about to be written at `recno`. `before` is the image
    // the file holds (empty for an appended record), `after` the new one.
    virtual Status recordWriting(Table& table, std::uint32_t recno, std::string_view before, std::string_view after)
    {
        (void)table, (void)recno, (void)before, (void)after;
        return {};
    }
    virtual Status recordWritten(Table& table, std::uint32_t recno, std::string_view after)
    {
        (void)table, (void)recno, (void)after;
        return {};
    }
    // The write announced by recordWriting failed. `fileAsBefore`: the file
    // holds what it held before it (nothing was appended, or the record's
    // old image was written back); otherwise the record may be part new.
    virtual void recordNotWritten(Table& table, std::uint32_t recno, bool fileAsBefore)
    {
        (void)table, (void)recno, (void)fileAsBefore;
    }

    // commit(): after the pending record is written (committing comes
    // after recordWritten, while the table's files are being synced) and
    // once they are synced (committed).
    virtual Status committing(Table& table)
    {
        (void)table;
        return {};
    }
    virtual Status committed(Table& table)
    {
        (void)table;
        return {};
    }

    // pack() and zap(): the record numbers change wholesale. When the
    // rewrite fails after `rewriting`, `rewritten` is not called and the
    // table's files are as they were.
    virtual Status rewriting(Table& table, Rewrite kind)
    {
        (void)table, (void)kind;
        return {};
    }
    virtual Status rewritten(Table& table, Rewrite kind)
    {
        (void)table, (void)kind;
        return {};
    }

    // The table is closing (after its last commit).
    virtual Status closing(Table& table)
    {
        (void)table;
        return {};
    }
};

} // namespace dbf
