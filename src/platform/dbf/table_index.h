// A table's structural CDX index as the table uses it: the index file opened
// with the table, its tags as the table's orders (by name or number), the
// current order with its scopes, seek, key position and count, tag creation,
// and the upkeep of every tag as the table writes, commits, packs and zaps.
//
// The table owns one TableIndex (when its .cdx exists or a tag is made) and
// forwards its order calls to it (table.h); the TableIndex hears of every
// record write as the table's observer and walks the table as its record
// sequence. Scopes belong to a tag: switching to another order and back keeps
// them.
//
// Not thread-safe: used from the table's thread.
#pragma once

#include "platform/dbf/cdx_index.h"
#include "platform/dbf/order.h"
#include "platform/dbf/status.h"
#include "platform/dbf/tablehooks.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbf {

class CurrentRecord;
class Table;

class TableIndex : public TableObserver {
public:
    // Opens the index file at cdxPath for the table (writable when the table
    // is). Fails with the index's error (corruption asks for a re-index).
    static Result<std::shared_ptr<TableIndex>> open(Table& table, const std::filesystem::path& cdxPath);
    // Creates an empty index file at cdxPath for the table.
    static Result<std::shared_ptr<TableIndex>> create(Table& table, const std::filesystem::path& cdxPath);

    const std::filesystem::path& path() const { return path_; }
    CdxIndex& cdx() { return *cdx_; }

    // --- Orders: 1..orderCount() in creation order; 0 is record order.
    int orderCount() const { return static_cast<int>(cdx_->tagCount()); }
    // The order of a tag name (its first 10 characters, any case), or -1.
    int findOrder(std::string_view name) const { return cdx_->findTag(name) < 0 ? -1 : cdx_->findTag(name) + 1; }
    // Makes order n current (0: record order) and gives the table the walk.
    // invalidArgument for a number outside 0..orderCount().
    Status setOrder(int n);
    int orderNumber() const { return current_; }
    std::string orderName() const
    {
        return current_ == 0 ? std::string() : cdx_->tag(static_cast<std::size_t>(current_ - 1)).name();
    }
    // The Order of the current tag (null in record order).
    Order* currentOrder();

    // --- Scopes of the current order (no effect in record order).
    Status setTopScope(const KeyValue& value);
    Status setBottomScope(const KeyValue& value);
    void clearScopes();

    // --- Seek on the current order (SOFTSEEK off): the table stands on the
    // first visible record whose key begins with the value, or at the end.
    Result<bool> seek(const KeyValue& value);

    // --- Key position and count of the current order within its scopes,
    // visible records only; in record order, the visible records. Position 0
    // for a record not in the order (or the end).
    Result<std::uint64_t> keyCount();
    Result<std::uint64_t> keyPosition();
    // Puts the table on the n-th key; the end when n is outside 1..count.
    Status goToKeyPosition(std::uint64_t n);
    // keyPosition() and keyCount() as a guess that counts nothing, for a
    // large order not counted yet (see Order::guess); then the counting in
    // parts, about `keys` entries at a time, until done.
    Result<Order::Guess> guessPosition();
    Status countSome(std::uint64_t keys, bool& done);

    // --- Tags
    Status createTag(const TagSpec& tagSpec, const std::function<bool(std::uint32_t)>& progress);
    // sortBudget: the build's sort memory, or 0 for the index's own.
    Status createTags(const std::vector<TagSpec>& tagSpecs, const std::function<bool(std::uint32_t)>& progress,
        std::size_t sortBudget = 0);
    Status deleteTag(std::string_view name);

    // Compares every tag with keys evaluated afresh from the records: each
    // tag must hold exactly the visible records that satisfy its condition,
    // in the order of their keys. Writes one line per tag to report ("TAG
    // name ok n keys" or what differs); fails with corruption on the first
    // difference after reporting every tag.
    Status check(std::vector<std::string>& report);

    // The first of the records first..last whose key (with its record
    // number) some tag lacks, or 0 when every tag holds every one of them
    // (a unique tag holding the key of another record counts as holding it).
    Result<std::uint32_t> firstRecordLackingKeys(std::uint32_t first, std::uint32_t last);

    // --- A batch of appends (Table::beginBatch): the keys of records from
    // `first` on are made as the records are written but kept aside, out of
    // the tags, until applyBatch() puts them in (the batch is on the disk)
    // or abandonBatch() drops them (it was given up). The index file is
    // marked as being changed from the first such record on, as for any
    // record written.
    void beginBatch(std::uint32_t first);
    Status applyBatch();
    void abandonBatch();

    // --- TableObserver
    Status recordWriting(Table& table, std::uint32_t recno, std::string_view before, std::string_view after) override;
    Status recordWritten(Table& table, std::uint32_t recno, std::string_view after) override;
    void recordNotWritten(Table& table, std::uint32_t recno, bool fileAsBefore) override;
    Status committing(Table& table) override;
    Status committed(Table& table) override;
    Status rewriting(Table& table, Rewrite kind) override;
    Status rewritten(Table& table, Rewrite kind) override;
    Status closing(Table& table) override;

    ~TableIndex() override;

private:
    class Sequence;
    class Image;
    class Source;

    TableIndex(Table& table, std::filesystem::path path);
    // True when a record has the same keys in every tag in both.
    bool sameKeys(const KeySnapshot& a, const KeySnapshot& b) const;
    // True when two images of a record agree in every byte a tag reads (the
    // deletion flag and the fields of every key and condition): a write
    // between them moves no key, and no key need be made.
    bool sameKeyBytes(std::string_view before, std::string_view after);
    Order& orderOf(int n);
    // Puts the current Order on the table's current record.
    Status locateCurrent();
    bool countsNeedScan() const;
    Result<std::uint64_t> scanPosition(bool wantCount);
    Status rebuildAfterRewrite();
    // Visible-record counts in record order: one bit per record, deleted or
    // not, built on first use and kept in step with every write.
    Status ensureDeletedMap();

    Table& table_;
    std::filesystem::path path_;
    std::unique_ptr<CurrentRecord> layout_; // the fields, kept by cdx_: declared before it
    std::unique_ptr<CdxIndex> cdx_;
    std::vector<std::unique_ptr<Order>> orders_; // per tag, made on first use
    int current_ = 0;
    std::shared_ptr<Sequence> sequence_;
    // The change between recordWriting and recordWritten.
    std::uint32_t pendingRecno_ = 0;
    std::unique_ptr<KeySnapshot> pendingBefore_, pendingAfter_;
    bool pendingMarked_ = false; // that change put the "being changed" mark on
    // Something the "being changed" mark answers for happened since the last
    // commit: keys changed, a batch's keys kept aside, a record written
    // whose keys the index has not taken in, a rewrite begun.
    bool changedSinceCommit_ = false;
    // The byte ranges of a record the tags read (offset, length), as of the
    // tags of keyBytesGeneration_.
    std::vector<std::pair<std::size_t, std::size_t>> keyBytes_;
    std::uint64_t keyBytesGeneration_ = 0;
    // The open batch's first record (0: none) and the keys of its records,
    // by their place in it.
    std::uint32_t batchFirst_ = 0;
    std::vector<std::unique_ptr<KeySnapshot>> batchKeys_;
    // Record order counts.
    std::vector<bool> deletedMap_;
    std::uint64_t deletedTotal_ = 0;
    bool deletedMapReady_ = false;
};

} // namespace dbf
