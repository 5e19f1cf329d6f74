// A table's structural index: orders, scopes, seek, positions, tag upkeep
// (see table_index.h).
#include "platform/dbf/table_index.h"

#include "platform/dbf/fileio.h"
#include "platform/dbf/key_sorter.h"
#include "platform/dbf/table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace dbf {

namespace fs = std::filesystem;

// A record image of the table seen by the expressions.
class TableIndex::Image : public RecordAccess {
public:
    explicit Image(const Table& table, const char* bytes = nullptr)
        : table_(table)
        , bytes_(bytes)
    {
    }
    void show(const char* bytes) { bytes_ = bytes; }
    int fieldCount() const override { return table_.fieldCount(); }
    FieldInfo fieldInfo(int i) const override
    {
        const Field& f = table_.field(i);
        return { f.name, static_cast<char>(f.type), f.width, f.decimals };
    }
    std::string_view fieldBytes(int i) const override
    {
        const Field& f = table_.field(i);
        return std::string_view(bytes_ + f.offset, static_cast<std::size_t>(f.width));
    }
    bool isDeleted() const override { return bytes_[0] == '*'; }

private:
    const Table& table_;
    const char* bytes_;
};

// The table's records for tag builds, read in large blocks.
class TableIndex::Source : public RecordSource {
public:
    explicit Source(Table& table)
        : table_(table)
        , image_(table)
    {
        length_ = table.header().recordLength;
        perBlock_
            = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((256u << 10) / std::max<std::size_t>(length_, 1)));
    }
    std::uint32_t recordCount() const override { return table_.lastRec(); }
    Result<const RecordAccess*> record(std::uint32_t recno) override
    {
        if (recno < first_ || recno >= first_ + loaded_) {
            const std::uint32_t n = std::min(perBlock_, table_.lastRec() - recno + 1);
            block_.resize(static_cast<std::size_t>(n) * length_);
            Status s = table_.readRecords(recno, n, block_.data());
            if (!s.ok())
                return s;
            first_ = recno;
            loaded_ = n;
        }
        image_.show(block_.data() + static_cast<std::size_t>(recno - first_) * length_);
        return static_cast<const RecordAccess*>(&image_);
    }

private:
    Table& table_;
    Image image_;
    std::size_t length_ = 0;
    std::uint32_t perBlock_ = 1;
    std::vector<char> block_;
    std::uint32_t first_ = 0, loaded_ = 0;
};

// The current tag as the walk the table follows.
class TableIndex::Sequence : public RecordSequence {
public:
    explicit Sequence(TableIndex& index)
        : index_(index)
    {
    }

    Result<std::uint32_t> first(Table&) override
    {
        return move([](Order& o) { return o.goTop(); }, false);
    }
    Result<std::uint32_t> last(Table&) override
    {
        return move([](Order& o) { return o.goBottom(); }, false);
    }
    Result<std::uint32_t> next(Table&, std::uint32_t) override
    {
        return move([](Order& o) { return o.skip(1); }, true);
    }
    Result<std::uint32_t> prev(Table&, std::uint32_t) override
    {
        return move([](Order& o) { return o.skip(-1); }, true);
    }
    bool excludesDeleted() override
    {
        Order* o = index_.currentOrder();
        return o && o->tag().excludesDeleted();
    }

private:
    template <class F> Result<std::uint32_t> move(F step, bool fromCurrent)
    {
        Order* o = index_.currentOrder();
        if (!o)
            return 0u;
        // The order already stands on the table's record when the table got
        // there through it and nothing changed since: no need to find it.
        const bool inStep = o == lastOrder_ && o->recno() == lastRecno_ && lastRecno_ == index_.table_.recno()
            && o->tag().tree().stamp() == lastStamp_ && lastRecno_ != 0;
        if (fromCurrent && !inStep) {
            Status s = index_.locateCurrent();
            if (!s.ok())
                return s;
        }
        Status s = step(*o);
        if (!s.ok())
            return s;
        lastOrder_ = o;
        lastStamp_ = o->tag().tree().stamp();
        lastRecno_ = o->eof() ? 0 : o->recno();
        if (o->eof() || o->bof())
            return 0u;
        return o->recno();
    }

    TableIndex& index_;
    const Order* lastOrder_ = nullptr;
    std::uint64_t lastStamp_ = 0;
    std::uint32_t lastRecno_ = 0;
};

TableIndex::TableIndex(Table& table, fs::path path)
    : table_(table)
    , path_(std::move(path))
    , layout_(std::make_unique<CurrentRecord>(table))
{
}

TableIndex::~TableIndex() = default;

Result<std::shared_ptr<TableIndex>> TableIndex::open(Table& table, const fs::path& cdxPath)
{
    auto index = std::shared_ptr<TableIndex>(new TableIndex(table, cdxPath));
    Result<std::unique_ptr<CdxIndex>> cdx = CdxIndex::open(cdxPath.string(), *index->layout_, !table.readOnly());
    if (!cdx.ok())
        return cdx.status();
    index->cdx_ = std::move(cdx.value());
    index->orders_.resize(index->cdx_->tagCount());
    index->sequence_ = std::make_shared<Sequence>(*index);
    return index;
}

Result<std::shared_ptr<TableIndex>> TableIndex::create(Table& table, const fs::path& cdxPath)
{
    auto index = std::shared_ptr<TableIndex>(new TableIndex(table, cdxPath));
    Result<std::unique_ptr<CdxIndex>> cdx = CdxIndex::create(cdxPath.string(), *index->layout_);
    if (!cdx.ok())
        return cdx.status();
    index->cdx_ = std::move(cdx.value());
    index->sequence_ = std::make_shared<Sequence>(*index);
    return index;
}

Order& TableIndex::orderOf(int n)
{
    std::unique_ptr<Order>& o = orders_[static_cast<std::size_t>(n - 1)];
    if (!o)
        o = std::make_unique<Order>(cdx_->tag(static_cast<std::size_t>(n - 1)));
    return *o;
}

Order* TableIndex::currentOrder() { return current_ == 0 ? nullptr : &orderOf(current_); }

Status TableIndex::setOrder(int n)
{
    if (n < 0 || n > orderCount())
        return Status::invalidArgument("no order " + std::to_string(n) + " in " + path_.filename().string());
    if (Status s = table_.flush(); !s.ok())
        return s;
    current_ = n;
    table_.setOrder(n == 0 ? nullptr : sequence_);
    return {};
}

Status TableIndex::locateCurrent()
{
    Order& o = orderOf(current_);
    // The table's flags may lag behind while it settles on a record (it
    // loads records before it clears eof): the record number decides.
    if (table_.recno() == 0 || table_.recno() > table_.lastRec())
        return o.locate(0, false, nullptr);
    CdxTag& tag = cdx_->tag(static_cast<std::size_t>(current_ - 1));
    std::vector<std::uint8_t> key(tag.keyLength());
    const std::string_view rec = table_.record();
    Image image(table_, rec.data());
    const bool member = tag.evaluate(image, key.data());
    if (!member)
        tag.keyOf(image, key.data()); // outside the tag, its key still says where it would stand
    return o.locate(table_.recno(), member, key.data());
}

Status TableIndex::setTopScope(const KeyValue& value)
{
    Order* o = currentOrder();
    return o ? o->setTopScope(value) : Status {};
}

Status TableIndex::setBottomScope(const KeyValue& value)
{
    Order* o = currentOrder();
    return o ? o->setBottomScope(value) : Status {};
}

void TableIndex::clearScopes()
{
    if (Order* o = currentOrder()) {
        o->clearTopScope();
        o->clearBottomScope();
    }
}

Result<bool> TableIndex::seek(const KeyValue& value)
{
    Order* o = currentOrder();
    if (!o)
        return Status::invalidArgument("seek needs an index order");
    if (Status s = table_.flush(); !s.ok())
        return s;
    bool found = false;
    if (Status s = o->seek(value, found); !s.ok())
        return s;
    // The first entry with that beginning whose record the table shows.
    // What was sought is only needed again when that is not the first one.
    std::optional<Result<std::vector<std::uint8_t>>> wanted;
    while (found) {
        if (Status s = table_.goTo(o->recno()); !s.ok())
            return s;
        // A tag that keeps deleted records out shows only visible ones when
        // no filter is set: the record need not be read to know.
        if (!table_.hasFilter() && (!table_.deletedHidden() || o->tag().excludesDeleted()))
            return true;
        if (table_.visible())
            return true;
        if (!wanted) {
            wanted = o->tag().searchKey(value);
            if (!wanted->ok())
                return wanted->status();
        }
        if (Status s = o->skip(1); !s.ok())
            return s;
        const std::vector<std::uint8_t>& key = wanted->value();
        found = !o->eof() && std::memcmp(o->key().data(), key.data(), key.size()) == 0;
    }
    if (Status s = table_.goTo(0); !s.ok())
        return s;
    return false;
}

bool TableIndex::countsNeedScan() const
{
    if (table_.hasFilter())
        return true;
    if (current_ == 0)
        return false;
    return table_.deletedHidden() && !cdx_->tag(static_cast<std::size_t>(current_ - 1)).excludesDeleted();
}

Result<std::uint64_t> TableIndex::scanPosition(bool wantCount)
{
    // Walk the order through the table (which applies the filter and hides
    // deleted records), then come back.
    const std::uint32_t home = table_.eof() ? 0 : table_.recno();
    std::uint64_t n = 0, position = 0;
    if (Status s = table_.goTop(); !s.ok())
        return s;
    while (!table_.eof()) {
        ++n;
        if (!wantCount && table_.recno() == home) {
            position = n;
            break;
        }
        if (Status s = table_.skip(1); !s.ok())
            return s;
    }
    if (Status s = table_.goTo(home); !s.ok())
        return s;
    return wantCount ? n : position;
}

Status TableIndex::ensureDeletedMap()
{
    if (deletedMapReady_)
        return {};
    const std::uint32_t count = table_.lastRec();
    deletedMap_.assign(count + 1, false);
    deletedTotal_ = 0;
    Source source(table_);
    for (std::uint32_t r = 1; r <= count; ++r) {
        Result<const RecordAccess*> rec = source.record(r);
        if (!rec.ok())
            return rec.status();
        if (rec.value()->isDeleted()) {
            deletedMap_[r] = true;
            ++deletedTotal_;
        }
    }
    deletedMapReady_ = true;
    return {};
}

Result<std::uint64_t> TableIndex::keyCount()
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    if (countsNeedScan())
        return scanPosition(true);
    if (current_ == 0) {
        if (!table_.deletedHidden())
            return std::uint64_t { table_.lastRec() };
        if (Status s = ensureDeletedMap(); !s.ok())
            return s;
        return std::uint64_t { table_.lastRec() } - deletedTotal_;
    }
    Result<std::uint64_t> n = orderOf(current_).count();
    return n.ok() ? Result<std::uint64_t>(n.value()) : Result<std::uint64_t>(n.status());
}

Result<std::uint64_t> TableIndex::keyPosition()
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    if (table_.eof() || table_.recno() == 0)
        return std::uint64_t { 0 };
    if (countsNeedScan())
        return scanPosition(false);
    if (current_ == 0) {
        if (!table_.deletedHidden())
            return std::uint64_t { table_.recno() };
        if (table_.deleted())
            return std::uint64_t { 0 };
        if (Status s = ensureDeletedMap(); !s.ok())
            return s;
        // Visible records up to this one: a count over the map, cheap next
        // to reading the records.
        const std::uint32_t r = table_.recno();
        std::uint64_t hidden = 0;
        for (std::uint32_t i = 1; i <= r && i < deletedMap_.size(); ++i)
            hidden += deletedMap_[i] ? 1 : 0;
        return std::uint64_t { r } - hidden;
    }
    Status s = locateCurrent();
    if (!s.ok())
        return s;
    Result<std::uint64_t> p = orderOf(current_).position();
    return p.ok() ? Result<std::uint64_t>(p.value()) : Result<std::uint64_t>(p.status());
}

Status TableIndex::goToKeyPosition(std::uint64_t n)
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    if (countsNeedScan() || (current_ == 0 && table_.deletedHidden())) {
        // Walk there through the table.
        if (n == 0)
            return table_.goTo(0);
        if (Status s = table_.goTop(); !s.ok())
            return s;
        return n > 1 ? table_.skip(static_cast<long>(n - 1)) : Status {};
    }
    if (current_ == 0)
        return table_.goTo(n <= table_.lastRec() ? static_cast<std::uint32_t>(n) : 0);
    Order& o = orderOf(current_);
    if (Status s = o.goToPosition(n); !s.ok())
        return s;
    return table_.goTo(o.eof() ? 0 : o.recno());
}

Result<Order::Guess> TableIndex::guessPosition()
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    if (current_ == 0 || countsNeedScan()) {
        Result<std::uint64_t> n = keyCount();
        Result<std::uint64_t> p = n.ok() ? keyPosition() : n;
        return p.ok() ? Result<Order::Guess>(Order::Guess { p.value(), n.value(), true }) : p.status();
    }
    if (Status s = locateCurrent(); !s.ok())
        return s;
    return orderOf(current_).guess();
}

Status TableIndex::countSome(std::uint64_t keys, bool& done)
{
    done = true;
    return current_ == 0 || countsNeedScan() ? Status {} : orderOf(current_).countSome(keys, done);
}

Status TableIndex::createTag(const TagSpec& tagSpec, const std::function<bool(std::uint32_t)>& progress)
{
    return createTags({ tagSpec }, progress);
}

Status TableIndex::createTags(
    const std::vector<TagSpec>& tagSpecs, const std::function<bool(std::uint32_t)>& progress, std::size_t sortBudget)
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    std::vector<int> before;
    for (const TagSpec& tagSpec : tagSpecs)
        before.push_back(cdx_->findTag(tagSpec.name));
    Source source(table_);
    const std::size_t ownBudget = cdx_->sortBudget();
    if (sortBudget > 0)
        cdx_->setSortBudget(sortBudget);
    const Status built = cdx_->createTags(tagSpecs, source, progress);
    cdx_->setSortBudget(ownBudget);
    if (Status s = built; !s.ok()) {
        // The failed build removed its tags: orders are made again on use
        // (none may refer to a tag that is gone).
        orders_.clear();
        orders_.resize(cdx_->tagCount());
        if (current_ > orderCount())
            current_ = 0;
        return s;
    }
    for (int i : before) {
        if (i >= 0)
            orders_[static_cast<std::size_t>(i)].reset(); // a new tag: new scopes
    }
    orders_.resize(cdx_->tagCount());
    if (!table_.readOnly())
        if (Status s = table_.setStructuralIndexFlag(true); !s.ok())
            return s;
    return {};
}

Status TableIndex::deleteTag(std::string_view name)
{
    const int i = cdx_->findTag(name);
    if (i < 0)
        return Status::notFound("no tag " + std::string(name) + " in " + path_.filename().string());
    if (current_ == i + 1)
        if (Status s = setOrder(0); !s.ok())
            return s;
    if (Status s = cdx_->deleteTag(name); !s.ok())
        return s;
    orders_.erase(orders_.begin() + i);
    if (current_ > i + 1)
        --current_;
    return {};
}

Status TableIndex::check(std::vector<std::string>& report)
{
    if (Status s = table_.flush(); !s.ok())
        return s;
    Status first;
    for (std::size_t t = 0; t < cdx_->tagCount(); ++t) {
        CdxTag& tag = cdx_->tag(t);
        const std::size_t kl = tag.keyLength();
        // The entries the records call for, sorted as the tag must hold them.
        SortArena arena;
        KeySorter sorter(kl, 32u << 20, path_.parent_path().string(), arena);
        Source source(table_);
        std::vector<std::uint8_t> key(kl);
        std::string problem;
        for (std::uint32_t r = 1; r <= table_.lastRec() && problem.empty(); ++r) {
            Result<const RecordAccess*> rec = source.record(r);
            if (!rec.ok()) {
                problem = rec.status().message();
                break;
            }
            if (table_.deletedHidden() && rec.value()->isDeleted() && !tag.excludesDeleted())
                continue; // a hidden record is not looked for (nor missed)
            if (tag.evaluate(*rec.value(), key.data()))
                if (Status s = sorter.add(key.data(), r); !s.ok())
                    problem = s.message();
        }
        if (problem.empty())
            if (Status s = sorter.finish(); !s.ok())
                problem = s.message();
        std::uint64_t held = 0;
        if (problem.empty()) {
            Status walked = tag.tree().verify([&](const std::uint8_t* k, std::uint32_t recno) {
                if (!problem.empty())
                    return;
                // Deleted records of a tag that may hold them are skipped
                // when hidden, as above.
                if (table_.deletedHidden() && !tag.excludesDeleted() && recno <= table_.lastRec()) {
                    auto image = table_.peekRecord(recno);
                    if (image.ok() && !image->empty() && (*image)[0] == '*')
                        return;
                }
                const std::uint8_t* want = nullptr;
                std::uint32_t wantRecno = 0;
                Result<bool> more = sorter.source().next(want, wantRecno);
                if (!more.ok() || !more.value()) {
                    problem = "holds record " + std::to_string(recno) + " that it should not";
                    return;
                }
                if (wantRecno != recno || std::memcmp(want, k, kl) != 0)
                    problem = "record " + std::to_string(recno) + " where record " + std::to_string(wantRecno)
                        + " should be (key position " + std::to_string(held + 1) + ")";
                ++held;
            });
            if (!walked.ok())
                problem = walked.message();
        }
        if (problem.empty()) {
            const std::uint8_t* extra = nullptr;
            std::uint32_t extraRecno = 0;
            Result<bool> more = sorter.source().next(extra, extraRecno);
            if (more.ok() && more.value())
                problem = "misses record " + std::to_string(extraRecno);
        }
        if (problem.empty()) {
            report.push_back("TAG " + tag.name() + " ok " + std::to_string(held) + " keys");
        } else {
            report.push_back("TAG " + tag.name() + " differs: " + problem);
            if (first.ok())
                first = Status::corruption(path_.filename().string() + " tag " + tag.name() + ": " + problem);
        }
    }
    return first;
}

Result<std::uint32_t> TableIndex::firstRecordLackingKeys(std::uint32_t first, std::uint32_t last)
{
    Source source(table_);
    std::vector<std::uint8_t> key;
    for (std::uint32_t recno = first; recno <= last; ++recno) {
        Result<const RecordAccess*> record = source.record(recno);
        if (!record.ok())
            return record.status();
        for (std::size_t t = 0; t < cdx_->tagCount(); ++t) {
            CdxTag& tag = cdx_->tag(t);
            key.resize(tag.keyLength());
            if (!tag.evaluate(*record.value(), key.data()))
                continue; // outside the tag's condition: no key to hold
            cdx::Cursor c;
            if (Status s = tag.tree().seek(key.data(), key.size(), tag.unique() ? 0 : recno, c); !s.ok())
                return s;
            const bool held = c.valid() && std::memcmp(c.key.data(), key.data(), key.size()) == 0
                && (tag.unique() || c.recno == recno);
            if (!held)
                return recno;
        }
    }
    return 0u;
}

// ---- observer ----

Status TableIndex::recordWriting(Table& table, std::uint32_t recno, std::string_view before, std::string_view after)
{
    // The keys are taken now and applied once the write is done, so that a
    // failed write leaves the index as it was.
    pendingRecno_ = recno;
    pendingBefore_.reset();
    pendingAfter_.reset();
    pendingMarked_ = false;
    // A write that changes no byte a tag reads (a usage counter, a note)
    // moves no key: no key is made, and the index is left as it stands.
    // A record of an open batch is not in the tags yet: its keys are made
    // afresh, whatever it held before, and kept aside (recordWritten).
    if (batchFirst_ != 0 && recno >= batchFirst_) {
        Image image(table);
        image.show(after.data());
        pendingAfter_ = std::make_unique<KeySnapshot>(cdx_->snapshot(image));
        if (Status s = cdx_->beginChange(); !s.ok()) {
            pendingAfter_.reset();
            return s;
        }
        pendingMarked_ = true;
    } else if (before.empty() || !sameKeyBytes(before, after)) {
        Image image(table);
        if (!before.empty()) {
            image.show(before.data());
            pendingBefore_ = std::make_unique<KeySnapshot>(cdx_->snapshot(image));
        }
        image.show(after.data());
        pendingAfter_ = std::make_unique<KeySnapshot>(cdx_->snapshot(image));
        // The index file says it is being changed before the table holds a
        // record the index on the disk does not know of, and until the
        // commit has synced both: a crash from here on leaves an index that
        // is refused, never a stale one. A write that moves no key leaves
        // the index right as it stands and costs nothing.
        if (!pendingBefore_ || !sameKeys(*pendingBefore_, *pendingAfter_)) {
            if (Status s = cdx_->beginChange(); !s.ok()) {
                pendingBefore_.reset();
                pendingAfter_.reset();
                return s;
            }
            pendingMarked_ = true;
        }
    }
    if (deletedMapReady_) {
        if (recno >= deletedMap_.size())
            deletedMap_.resize(recno + 1, false);
        const bool was = deletedMap_[recno];
        const bool is = after[0] == '*';
        if (was != is) {
            deletedMap_[recno] = is;
            deletedTotal_ = is ? deletedTotal_ + 1 : deletedTotal_ - 1;
        }
    }
    return {};
}

bool TableIndex::sameKeyBytes(std::string_view before, std::string_view after)
{
    if (keyBytesGeneration_ != cdx_->generation() || keyBytes_.empty()) {
        std::vector<char> read(static_cast<std::size_t>(std::max(table_.fieldCount(), 0)));
        for (std::size_t t = 0; t < cdx_->tagCount(); ++t)
            for (const Expression* e : { &cdx_->tag(t).keyExpr(), cdx_->tag(t).conditionExpr() })
                if (e)
                    for (int f : e->fields())
                        read[static_cast<std::size_t>(f)] = 1;
        keyBytes_.assign(1, { 0, 1 }); // the deletion flag
        for (std::size_t f = 0; f < read.size(); ++f) {
            if (!read[f])
                continue;
            const Field& field = table_.field(static_cast<int>(f));
            const auto offset = static_cast<std::size_t>(field.offset);
            const auto width = static_cast<std::size_t>(std::max(field.width, 0));
            if (keyBytes_.back().first + keyBytes_.back().second == offset)
                keyBytes_.back().second += width; // fields side by side: one range
            else
                keyBytes_.emplace_back(offset, width);
        }
        keyBytesGeneration_ = cdx_->generation();
    }
    if (before.size() != after.size())
        return false;
    for (const auto& [offset, length] : keyBytes_)
        if (offset + length > before.size() || std::memcmp(before.data() + offset, after.data() + offset, length) != 0)
            return false;
    return true;
}

bool TableIndex::sameKeys(const KeySnapshot& a, const KeySnapshot& b) const
{
    for (std::size_t t = 0; t < cdx_->tagCount(); ++t) {
        if (a.member(t) != b.member(t))
            return false;
        if (a.member(t) && std::memcmp(a.key(t), b.key(t), cdx_->tag(t).keyLength()) != 0)
            return false;
    }
    return true;
}

Status TableIndex::recordWritten(Table&, std::uint32_t recno, std::string_view)
{
    if (!pendingAfter_ || recno != pendingRecno_)
        return {};
    changedSinceCommit_ = true;
    if (batchFirst_ != 0 && recno >= batchFirst_) {
        const std::size_t at = recno - batchFirst_;
        if (batchKeys_.size() <= at)
            batchKeys_.resize(at + 1);
        batchKeys_[at] = std::move(pendingAfter_);
        return {};
    }
    Status s = cdx_->update(recno, pendingBefore_.get(), *pendingAfter_);
    pendingBefore_.reset();
    pendingAfter_.reset();
    return s;
}

void TableIndex::recordNotWritten(Table&, std::uint32_t recno, bool fileAsBefore)
{
    if (recno != pendingRecno_)
        return;
    const bool marked = pendingMarked_;
    pendingMarked_ = false;
    pendingBefore_.reset();
    pendingAfter_.reset();
    // The counts took the write in (recordWriting): made again on first use.
    deletedMapReady_ = false;
    deletedMap_.clear();
    deletedTotal_ = 0;
    // The mark went on for this write alone and the file is as the index
    // knows it: nothing is being changed, and a crash while the table
    // stands idle must not leave the index refused. A record the failed
    // write may have left part new keeps the mark.
    if (marked && fileAsBefore && !changedSinceCommit_ && batchFirst_ == 0)
        // A mark that stays only refuses the index until the next re-index.
        (void)cdx_->endChange();
    else if (!fileAsBefore)
        changedSinceCommit_ = true;
}

void TableIndex::beginBatch(std::uint32_t first)
{
    batchFirst_ = first;
    batchKeys_.clear();
}

Status TableIndex::applyBatch()
{
    const std::uint32_t first = batchFirst_;
    std::vector<std::unique_ptr<KeySnapshot>> keys = std::move(batchKeys_);
    batchFirst_ = 0;
    batchKeys_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i])
            if (Status s = cdx_->update(first + static_cast<std::uint32_t>(i), nullptr, *keys[i]); !s.ok())
                return s;
    return {};
}

void TableIndex::abandonBatch()
{
    batchFirst_ = 0;
    batchKeys_.clear();
    // The counts in record order took in the records given up.
    deletedMapReady_ = false;
    deletedMap_.clear();
    deletedTotal_ = 0;
}

Status TableIndex::committing(Table&)
{
    // The index's changes reach the disk while the table syncs its record
    // (this runs beside that sync): once commit() returns, every committed
    // key is on the disk, where another engine, which does not read the
    // "being changed" mark, finds them.
    if (cdx_->durability() == cdx::Durability::onCommit)
        return cdx_->syncChanges();
    return cdx_->failure();
}

Status TableIndex::committed(Table&)
{
    // The records are synced too: the index no longer needs its mark.
    Status s = cdx_->endChange();
    if (s.ok())
        changedSinceCommit_ = false;
    return s;
}

Status TableIndex::rewriting(Table&, Rewrite)
{
    changedSinceCommit_ = true;
    // Until the new index is in place, the file says it is being changed:
    // a crash in between leaves an index that is refused, never a stale one.
    return cdx_->beginChange();
}

Status TableIndex::rewritten(Table&, Rewrite) { return rebuildAfterRewrite(); }

Status TableIndex::rebuildAfterRewrite()
{
    // The records were renumbered: write a fresh index with the same tags
    // beside the old one and put it in its place.
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on a
    // literal added in front of a temporary string.
    std::string freshName = path_.filename().string();
    freshName.insert(0, 1, '.');
    freshName += ".new";
    const fs::path fresh = path_.parent_path() / freshName;
    Source source(table_);
    if (Status s = cdx_->buildCopy(fresh.string(), source); !s.ok()) {
        std::error_code ec;
        fs::remove(fresh, ec);
        return s;
    }
    std::error_code ec;
    fs::rename(fresh, path_, ec);
    if (ec)
        return Status::ioError("cannot replace " + path_.string() + ": " + ec.message(), ec.value());
    if (Status s = syncFolder(path_.parent_path().empty() ? fs::path(".") : path_.parent_path()); !s.ok())
        return s;
    // Keep the scope values of every order across the reopening.
    std::vector<std::pair<std::optional<KeyValue>, std::optional<KeyValue>>> scopes(orders_.size());
    for (std::size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i])
            scopes[i] = { orders_[i]->topScope(), orders_[i]->bottomScope() };
    Result<std::unique_ptr<CdxIndex>> reopened = CdxIndex::open(path_.string(), *layout_, true);
    if (!reopened.ok())
        return reopened.status();
    orders_.clear();
    cdx_ = std::move(reopened.value());
    orders_.resize(cdx_->tagCount());
    for (std::size_t i = 0; i < orders_.size() && i < scopes.size(); ++i) {
        if (scopes[i].first || scopes[i].second) {
            Order& o = orderOf(static_cast<int>(i + 1));
            if (scopes[i].first)
                // Values this tag took before the reopening: of its kind, so taken again.
                (void)o.setTopScope(*scopes[i].first);
            if (scopes[i].second)
                (void)o.setBottomScope(*scopes[i].second);
        }
    }
    deletedMapReady_ = false;
    return {};
}

Status TableIndex::closing(Table&) { return cdx_->close(); }

} // namespace dbf
