// An open table: its DBF file, its memo file, the current record and the
// walk through the records.
//
// Position: the current record is a record number (recno) from 1 to
// lastRec(), or the phantom record lastRec() + 1 past the end, where eof() is
// true and every field reads empty. go top, go bottom and skip walk the
// current order (record order unless an index order is set, tablehooks.h) and
// pass over hidden records: deleted ones while deletedHidden() is on (the
// default, as the program runs) and those a filter rejects. goTo reaches any
// record, hidden or not. A move that need not look at the record to know it
// is visible (goTo; a walk with no filter through an order that keeps deleted
// records out, or with deleted records shown) puts off reading it until a
// field or the record is read: a seek or a walk that only counts costs no
// record read. Should that late read fail, the record reads as blanks and
// the next move, change or commit returns the failure.
//
// Changes: field writes, delete and recall change a copy of the current
// record; the copy goes to the file when the table moves to another record,
// appends, commits or closes. The image the file held is kept while the copy
// is changed (originalRecord()), for the indexes. appendBlank adds a blank
// record that is written the same way. commit() syncs the memo texts, then
// writes the pending record and syncs records and header to the disk, and
// the index syncs the record's keys meanwhile: once commit() has returned,
// the record and its keys survive a crash of the process or of the machine.
// A memo text a committed record points at is never written over (a
// changed text goes to new blocks), so a record never points at a
// text it did not have. A power cut during a commit leaves the record as it
// was or as it was to be, except that a record rewritten in place across a
// 512-byte sector boundary of the file may be left part old, part new: the
// format keeps no journal to undo a torn write.
//
// Errors: every call that can fail returns a Status; a failed write leaves the
// change pending in the record copy, so it can be retried or given up with
// close(). A damaged table (see DbfFile::damage) opens for reading only
// (changes fail with Code::corruption), and so do tables in formats we read
// but do not write, dBase with DBT memos and Visual FoxPro (notSupported).
//
// Not thread-safe: one thread uses a table at a time.
#pragma once

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/date.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/memo.h"
#include "platform/dbf/status.h"
#include "platform/dbf/tablehooks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

class TableIndex;

struct OpenOptions {
    Access access = Access::readWrite; // readWrite is exclusive use
    bool noIndex = false; // open without the structural index (the .cdx beside the table)
    bool deletedHidden = true;
};

class Table {
public:
    using RecordFilter = std::function<bool(const Table&)>;

    // Opens the table at `dbfPath` with its memo file (found next to it in any
    // case) and, unless options.noIndex, its structural index: the .cdx of
    // the same name, when there is one. readWrite takes the table for
    // exclusive use: a second open, here or in another process, fails with
    // Code::locked. Missing file or memo file: Code::notFound. Unknown version
    // or field type: notSupported. Broken header: corruption. A memo file
    // whose header is broken leaves the table readable with damage() set and
    // memo reads failing. A damaged index fails the open with corruption (its
    // message asks for a re-index; opening with noIndex still works), and so
    // does, in a writable open, the index of a table that holds more whole
    // records than its header counts (see DbfFile::open) when some tag lacks
    // the key of one of those records; when every tag holds them all, the
    // table opens and its next commit writes the count. An open for
    // writing finishes a batch a crash interrupted after its commit and cuts
    // off what was never committed at the file's end (DbfFile::tidy); a
    // failed open writes nothing else to the table.
    static Result<std::unique_ptr<Table>> open(const std::filesystem::path& dbfPath, const OpenOptions& options = {});

    ~Table(); // closes, ignoring errors: call close() to see them
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes what is pending (as commit()), tells the observers, closes the
    // files and releases the lock. Afterwards every call that would move or
    // change the table fails with invalidArgument. Returns the first error
    // met; the files are closed in any case.
    Status close();
    bool isOpen() const { return !closed_; }

    // --- Structure and state
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path memoPath() const;
    const OpenOptions& options() const { return options_; }
    bool readOnly() const { return options_.access == Access::readOnly; }
    const DbfHeader& header() const { return dbf_->header(); }
    // Empty when sound; otherwise what is wrong (the table is then read-only).
    std::string damage() const;
    // Empty when the header's record count and the file's size agree;
    // otherwise what opening made of them (DbfFile::countNote): not damage.
    const std::string& countNote() const { return dbf_->countNote(); }
    // The numbers behind countNote() (DbfFile::CountFinding).
    const DbfFile::CountFinding& countFinding() const { return dbf_->countFinding(); }
    int fieldCount() const { return static_cast<int>(dbf_->fields().size()); }
    const std::vector<Field>& fields() const { return dbf_->fields(); }
    // REQUIRES: 0 <= i < fieldCount().
    const Field& field(int i) const { return dbf_->fields()[static_cast<size_t>(i)]; }
    // The position of a field named in any case, or -1.
    int fieldIndex(std::string_view name) const;

    std::uint32_t recno() const { return recno_; }
    std::uint32_t lastRec() const;
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool deleted() const { return current()[0] == kDeletedFlag; }
    // True when the current record passes the deleted-hidden setting and the
    // filter, i.e. a walk would stop on it.
    bool visible() const;

    // --- Navigation (each writes a pending record change first)
    Status goTop();
    Status goBottom();
    // Moves n visible records forward (backward when negative). Past the last
    // one: eof() and the phantom record. Before the first: bof() on the first
    // visible record. skip(0) rereads the current record.
    Status skip(long n = 1);
    // Any record 1..lastRec(), hidden or not; another number gives eof().
    Status goTo(std::uint32_t recno);

    // From the top, the first visible record for which `condition` holds;
    // false (and eof()) when there is none.
    Result<bool> locate(const RecordFilter& condition);
    // The same from the record after the current one.
    Result<bool> continueLocate(const RecordFilter& condition);

    void setDeletedHidden(bool hidden) { options_.deletedHidden = hidden; }
    bool deletedHidden() const { return options_.deletedHidden; }
    // Records for which `filter` is false are passed over like deleted ones.
    // The filter reads the record through the table it is given.
    void setFilter(RecordFilter filter) { filter_ = std::move(filter); }
    void clearFilter() { filter_ = nullptr; }
    bool hasFilter() const { return static_cast<bool>(filter_); }

    // The order walked by goTop, goBottom and skip; null for record order.
    void setOrder(std::shared_ptr<RecordSequence> order) { order_ = std::move(order); }
    RecordSequence* order() const { return order_.get(); }

    void addObserver(std::shared_ptr<TableObserver> observer);
    void removeObserver(const TableObserver* observer);
    const std::vector<std::shared_ptr<TableObserver>>& observers() const { return observers_; }

    // --- Reading the current record. Views stay valid until the table moves,
    // appends or changes the field.
    std::string_view record() const { return std::string_view(current(), dbf_->recordLength()); }
    // A position outside 0..fieldCount()-1 reads empty.
    std::string_view rawField(int i) const;
    std::string_view text(int i) const { return rawField(i); } // padded as stored
    double number(int i) const;
    Date date(int i) const;
    bool logical(int i) const;
    // The memo text; a damaged pointer or memo block is Code::corruption.
    Result<std::string> memo(int i) const;
    // The xBase Empty() rule for the field (a memo of blanks is empty).
    bool empty(int i) const;

    // By field name in any case: an unknown name reads empty.
    std::string_view text(std::string_view name) const;
    double number(std::string_view name) const;
    Date date(std::string_view name) const;
    bool logical(std::string_view name) const;
    Result<std::string> memo(std::string_view name) const;

    // --- Changing the current record. Each fails, changing nothing, with
    // invalidArgument at the phantom record, for an unknown field or one of
    // another type and when the table is read-only; with corruption when it
    // is damaged; with notSupported for a format we do not write.
    // C: cut or blank-padded to the width; M: the memo text.
    Status putText(int i, std::string_view value);
    // N: an error when the number does not fit the width (nothing is changed).
    Status putNumber(int i, double value);
    Status putDate(int i, const Date& value);
    Status putLogical(int i, bool value);
    // The memo text is stored in the memo file at once (reusing its blocks
    // when it fits); the record points to it from the next record write.
    Status putMemo(int i, std::string_view value);
    // Field bytes as stored, cut or blank-padded to the width (not for M).
    Status putRaw(int i, std::string_view bytes);
    // Empties the field: blanks (which read as "", 0, the empty date and
    // false); a memo field loses its text.
    Status blankField(int i);

    Status putText(std::string_view name, std::string_view value);
    Status putNumber(std::string_view name, double value);
    Status putDate(std::string_view name, const Date& value);
    Status putLogical(std::string_view name, bool value);
    Status putMemo(std::string_view name, std::string_view value);

    // Adds a blank record at the end and makes it current.
    Status appendBlank();
    // Flags (unflags) the current record as deleted; it stays current.
    Status deleteRecord();
    Status recall();
    // Writes a pending record change to the file (no sync).
    Status flush();
    // Writes the pending record change and syncs memo, records and header.
    Status commit();

    // --- Batches of appends: many records committed together, whole or
    // not at all. Between beginBatch() and the next commit() the records
    // appended (appendBlank and the puts, as usual) are written to the file
    // but neither synced one by one nor counted by the header, and flagged
    // deleted in the file (they read live here): no xBase reader, whether
    // it counts records by the header or by the file's size, takes one of
    // them for a live record, and the next open for writing cuts them off
    // (DbfFile::tidy). The commit syncs the memo texts and the records,
    // then writes and syncs the header that counts them, and then their
    // live flags (DbfFile::commitHidden): a crash or a power cut at any
    // point leaves the whole batch, each record with its memo texts, or
    // none of it. A record of an open batch cannot be deleted
    // (invalidArgument).
    // While the batch is open its records can be read (goTo, the walk in
    // record order), but the index orders take their keys in at the commit
    // only: until then a seek does not find them. A commit that fails before
    // the header counts the batch gives it up (as abandonBatch); one that
    // fails after keeps its records (lastRec() says which). Changes to
    // records from before the batch are written as usual, and giving the
    // batch up does not undo them. close(), pack(), zap() and the tag calls
    // commit an open batch first. Fails as commit() does, and with
    // invalidArgument when a batch is open already.
    Status beginBatch();
    bool inBatch() const { return batch_; }
    // Gives up the records appended since beginBatch() and a pending change
    // of the current record: the count goes back, the file is cut after the
    // last committed record, the orders never hear of them, and the table
    // stands at the phantom record. The memo texts they took stay in the
    // memo file, unused. Returns a failure to cut the file (the records are
    // gone from the table in any case; on the disk they stay, flagged
    // deleted, until a later append writes over them or the next open for
    // writing cuts them off). No batch: nothing.
    Status abandonBatch();

    // Removes the deleted records for good: the table file is rebuilt beside
    // the old one and renamed over it, so a crash leaves the old or the new
    // file whole. Memo texts stay where they are. Ends at the top.
    Status pack();
    // Removes every record, the same way (and empties the memo file). Ends at
    // the phantom record of the empty table.
    Status zap();

    // --- Index orders (table_index.h). Orders are the tags of the
    // structural index, numbered from 1 in creation order; 0 is record order.
    // The walk (goTop, skip...) follows the current order within its scopes.
    TableIndex* index() const { return index_.get(); }
    int orderCount() const;
    // By tag name: its first 10 characters in any case ("titulo" is TITULO,
    // never TITULORIGI). notFound (order unchanged) when there is no such tag.
    Status selectOrder(std::string_view tagName);
    // By number; 0 for record order. invalidArgument outside 0..orderCount().
    Status selectOrder(int n);
    int orderNumber() const;
    std::string orderName() const; // empty in record order
    // SOFTSEEK off: true and the first visible record whose key begins with
    // the value; false and the end when there is none.
    Result<bool> seek(const KeyValue& value);
    Result<bool> seek(std::string_view text) { return seek(KeyValue::ofText(std::string(text))); }
    // Scopes of the current order, kept per tag when the order changes.
    Status setTopScope(const KeyValue& value);
    Status setBottomScope(const KeyValue& value);
    Status setScope(std::string_view text); // both ends to the same text
    void clearScopes();
    // The number of keys in the current order's scopes and the current
    // record's position among them (0 when it is not among them).
    Result<std::uint64_t> keyCount();
    Result<std::uint64_t> keyPosition();
    // Goes to the n-th key (the end when n is outside 1..keyCount()).
    Status goToKeyPosition(std::uint64_t n);
    // Builds a tag over every record (the .cdx is made when missing; a tag of
    // the same name is replaced). progress runs after each record and may
    // return false to stop. invalidArgument names a bad expression.
    Status createTag(const TagSpec& tagSpec, const std::function<bool(std::uint32_t)>& progress = {});
    // Builds several tags in one pass over the records, as createTag would
    // one after another; progress runs once per record (see
    // CdxIndex::createTags). A bad definition changes nothing. sortBudget:
    // the bytes of keys the build sorts in memory (beyond them, in runs on
    // the disk), or 0 for the engine's default (IndexOptions::sortBudget);
    // less for builds that run side by side.
    Status createTags(const std::vector<TagSpec>& tagSpecs, const std::function<bool(std::uint32_t)>& progress = {},
        std::size_t sortBudget = 0);
    Status deleteTag(std::string_view name);
    // Closes and deletes the index file; ok when there was none.
    Status deleteIndex();
    // Where the structural index is (or would be).
    std::filesystem::path indexPath() const;

    // --- For the index layer
    // Reads records first..first+count-1 as the file holds them (a pending
    // change of the current record is written first).
    Status readRecords(std::uint32_t first, std::uint32_t count, char* out);
    // True when the current record has a change not yet written.
    bool recordChanged() const { return dirty_; }
    // The image the file holds for the current record while it has pending
    // changes; empty otherwise and for an appended record not yet written.
    std::string_view originalRecord() const { return original_; }
    // The image of any record without moving the table (a pending change of
    // the current record included). Valid until the next call of any table
    // function.
    Result<std::string_view> peekRecord(std::uint32_t recno);
    // Sets or clears the header flag that says a structural index exists.
    Status setStructuralIndexFlag(bool present);

private:
    // corruption when the index at cdx, opened as index, lacks a key of a
    // record past the header's count (see open()).
    Status checkIndexCoversRecords(TableIndex& index, const std::filesystem::path& cdx);
    Table() = default;

    // The walk of the current order: record order, or the sequence set.
    Result<std::uint32_t> firstInOrder();
    Result<std::uint32_t> lastInOrder();
    Result<std::uint32_t> nextInOrder(std::uint32_t recno);
    Result<std::uint32_t> prevInOrder(std::uint32_t recno);
    // From `recno` on (forward) or back, the first record that is visible;
    // 0 for none.
    Result<std::uint32_t> settle(std::uint32_t recno, bool forward);

    Status load(std::uint32_t recno); // makes `recno` current (cur_)
    // Makes `recno` current without reading it: the image is read when
    // something first looks at it (current()).
    void loadLater(std::uint32_t recno);
    // True when the walk need not look at a record to know it is visible:
    // no filter, and deleted records either shown or kept out by the order.
    bool walkSeesOnlyVisible();
    // The current record image, read now when its reading was put off. A
    // failed read shows blanks and is returned by the next call that
    // returns a Status (flush() passes it on).
    const char* current() const
    {
        if (unread_)
            readDeferred();
        return cur_;
    }
    void readDeferred() const;
    void toPhantom(bool bofToo);
    // The end of a move to the first or last visible record: there (or the
    // phantom record when there is none), or the failure of the search.
    Status landOn(const Result<std::uint32_t>& found);
    // invalidArgument once the table is closed.
    Status requireOpen() const;
    // Before a move: the table is open and a pending write is flushed.
    Status readyToMove();
    const char* fetch(std::uint32_t recno, Status& status);
    Result<char*> editable();
    // The table is open and no write failed unreported (else that failure,
    // now reported).
    Status readyToWrite();
    Status writeCurrent();
    // writeCurrent() in its two steps: the record to the file (written
    // says whether there was one), then the observers told.
    Status writePending(bool& written);
    Status announceWritten();
    Status checkWritable() const;
    int requireIndex(std::string_view name, Status& status) const;
    Status notifyCommit(bool before);
    // commit() of an open batch (see beginBatch).
    Status commitBatch();
    // Commits an open batch before a call that rewrites the table or its
    // index.
    Status endBatchFirst() { return batch_ ? commit() : Status(); }
    // Around a rewrite of the whole table (pack, zap): before it, an open
    // batch committed, the pending write flushed and the observers told;
    // after it, the observers told again and the table on its first record.
    Status beginRewrite(Rewrite kind);
    Status endRewrite(Rewrite kind);
    // dbf_->readRecords.
    Status readFromFile(std::uint32_t first, std::uint32_t count, char* out) const;

    std::filesystem::path path_;
    OpenOptions options_;
    std::unique_ptr<DbfFile> dbf_;
    std::unique_ptr<MemoFile> memo_;
    std::string memoDamage_;
    std::shared_ptr<RecordSequence> order_;
    std::vector<std::shared_ptr<TableObserver>> observers_;
    std::shared_ptr<TableIndex> index_;
    RecordFilter filter_;

    std::uint32_t recno_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    mutable const char* cur_ = nullptr; // the current record image
    mutable bool unread_ = false; // cur_ not read yet (loadLater)
    mutable Status deferredFailure_; // a put-off read that failed
    std::string blank_; // the phantom record
    std::string edit_; // the changed copy of the current record
    std::string original_; // what the file holds for it
    bool dirty_ = false;
    bool pendingAppend_ = false;
    bool closed_ = false;
    // An open batch of appends and its first record.
    bool batch_ = false;
    std::uint32_t batchFirst_ = 0;

    // A window of consecutive records read in one go. Sequential walks fill
    // it in large blocks; a jump reads just the record wanted.
    std::vector<char> cache_;
    std::uint32_t cacheFirst_ = 0;
    std::uint32_t cacheCount_ = 0;
    std::uint32_t cacheCapacity_ = 1;
    std::string peek_;
};

// The current record of a table, as key and FOR expressions read it.
class CurrentRecord final : public RecordAccess {
public:
    explicit CurrentRecord(const Table& table)
        : table_(table)
    {
    }
    int fieldCount() const override { return table_.fieldCount(); }
    FieldInfo fieldInfo(int i) const override
    {
        const Field& f = table_.field(i);
        return { f.name, static_cast<char>(f.type), f.width, f.decimals };
    }
    std::string_view fieldBytes(int i) const override { return table_.rawField(i); }
    bool isDeleted() const override { return table_.deleted(); }

private:
    const Table& table_;
};

} // namespace dbf
