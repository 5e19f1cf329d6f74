// Building several tags of an index in one read of the records (see
// CdxIndex::createTags): the records copied in batches, turned into keys and
// sorted by a crew of threads, then each tag's tree written.
#include "platform/dbf/cdx_index.h"

#include "platform/dbf/key_sorter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace dbf::tagbuild {

namespace {

std::string folderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

} // namespace

// The bytes of the fields a build's tags read, copied from each record into
// a batch that every thread of the build may read: the deletion flag, then
// those fields one after another.
class RecordPacking {
public:
    RecordPacking(const RecordLayout& layout, const std::vector<std::unique_ptr<CdxTag>>& tags)
    {
        const int n = layout.fieldCount();
        std::vector<char> used(static_cast<std::size_t>(std::max(n, 0)));
        for (const auto& tag : tags)
            for (const Expression* e : { &tag->keyExpr(), tag->conditionExpr() })
                if (e)
                    for (int f : e->fields())
                        used[static_cast<std::size_t>(f)] = 1;
        offsets_.assign(used.size(), 0);
        widths_.assign(used.size(), 0);
        std::size_t at = 1;
        for (int f = 0; f < n; ++f) {
            if (!used[static_cast<std::size_t>(f)])
                continue;
            fields_.push_back(f);
            offsets_[static_cast<std::size_t>(f)] = at;
            widths_[static_cast<std::size_t>(f)] = static_cast<std::size_t>(std::max(layout.fieldInfo(f).width, 0));
            at += widths_[static_cast<std::size_t>(f)];
        }
        recordSize_ = at;
    }

    std::size_t recordSize() const { return recordSize_; }

    void copy(const RecordAccess& record, char* out) const
    {
        out[0] = record.isDeleted() ? 1 : 0;
        for (int f : fields_) {
            const std::string_view b = record.fieldBytes(f);
            const std::size_t w = widths_[static_cast<std::size_t>(f)];
            const std::size_t n = std::min(b.size(), w);
            char* to = out + offsets_[static_cast<std::size_t>(f)];
            std::memcpy(to, b.data(), n);
            if (n < w)
                std::memset(to + n, ' ', w - n); // as the expressions pad a short field
        }
    }

    std::string_view field(const char* record, int f) const
    {
        return { record + offsets_[static_cast<std::size_t>(f)], widths_[static_cast<std::size_t>(f)] };
    }

private:
    std::vector<int> fields_;
    std::vector<std::size_t> offsets_, widths_; // by field index; 0 for a field no tag reads
    std::size_t recordSize_ = 1;
};

struct RecordBatch {
    std::vector<char, UninitializedAllocator<char>> bytes;
    std::uint32_t first = 0; // record number of the first record
    std::uint32_t count = 0;
};

// One record of a batch, as the expressions read it.
class PackedRecord final : public RecordAccess {
public:
    PackedRecord(const RecordLayout& layout, const RecordPacking& packing)
        : layout_(layout)
        , packing_(packing)
    {
    }
    void show(const char* record) { record_ = record; }
    int fieldCount() const override { return layout_.fieldCount(); }
    FieldInfo fieldInfo(int index) const override { return layout_.fieldInfo(index); }
    std::string_view fieldBytes(int index) const override { return packing_.field(record_, index); }
    bool isDeleted() const override { return record_[0] != 0; }

private:
    const RecordLayout& layout_;
    const RecordPacking& packing_;
    const char* record_ = nullptr;
};

// A part of a tag's keys with a sorter of its own: a tag whose keys cost the
// most is split in a few lanes, each taking every few batches of records
// (batch b goes to part b % parts), so that its keys are made and sorted on
// several threads at once; the lanes' sorted entries are merged when the
// tree is built. Entries compare on their key, then their record number, so
// the merged order is the order one sorter gives.
struct Lane {
    std::size_t tag = 0;
    std::size_t part = 0;
    std::size_t parts = 1;
};

// Threads of a build, for several tags at once. The records come in
// batches, a few of them in flight: each lane takes the batches in order, on
// whichever thread is free (a lane's sorter is used by one thread at a time),
// so a lane busy sorting a full batch of keys lags behind while the others,
// and the reader, go on; a batch's room is used again once every lane has
// taken it. Then the threads sort the lanes' last batches in tag order. With
// no threads (a small table, or none could be started) the caller's thread
// does it all, one lane to a tag. The destructor waits for the threads, so a
// build that gives up half way leaves nothing running.
class FillCrew {
public:
    FillCrew(const std::vector<std::unique_ptr<CdxTag>>& tags, const std::vector<Lane>& lanes,
        std::vector<std::unique_ptr<KeySorter>>& sorters, const RecordLayout& layout, const RecordPacking& packing,
        std::size_t threads)
        : lanes_(lanes)
        , sorters_(sorters)
        , layout_(layout)
        , packing_(packing)
        , taken_(lanes.size())
        , busy_(lanes.size())
        , failures_(lanes.size())
        , added_(lanes.size())
        , lanesLeft_(tags.size())
        , sortFailures_(tags.size())
        , sortedFlags_(tags.size())
    {
        for (const auto& tag : tags)
            tags_.push_back(tag.get());
        for (const Lane& lane : lanes)
            ++lanesLeft_[lane.tag];
        for (std::size_t i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // fewer threads: the others do more
            }
        }
    }

    ~FillCrew()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    FillCrew(const FillCrew&) = delete;
    FillCrew& operator=(const FillCrew&) = delete;

    // The room for the next batch, once every lane has taken the batch that
    // was there; the caller fills it and hands it over with hand().
    RecordBatch& nextBatch()
    {
        if (threads_.empty())
            return ring_[0];
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return handed_ - leastTaken() < kRing; });
        return ring_[handed_ % kRing];
    }

    // Hands over the batch nextBatch() gave. Returns the first failure of a
    // tag (in tag order) so far.
    Status hand()
    {
        if (threads_.empty()) {
            PackedRecord record(layout_, packing_);
            for (std::size_t l = 0; l < lanes_.size(); ++l)
                fillLane(l, ring_[0], record, ownScratch_);
            return firstFailure();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++handed_;
        }
        wake_.notify_all();
        return firstFailure();
    }

    // Waits until every lane has taken every batch; the first failure so far.
    Status waitForBatches()
    {
        if (!threads_.empty()) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return leastTaken() == handed_; });
        }
        return firstFailure();
    }

    bool threaded() const { return !threads_.empty(); }

    // After the last batch: the threads start sorting the lanes' last
    // batches; once all the lanes of a tag are sorted, `then` (when one is
    // given) runs for that tag on the thread that sorted the last of them.
    // Without `then` the tags are sorted in tag order (the caller takes them
    // in that order); with it, the tags holding the most bytes of entries
    // first, so that the longest pieces of work do not start last.
    void startSorting(std::function<Status(std::size_t)> then = {})
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sortOrder_.resize(lanes_.size());
            for (std::size_t l = 0; l < lanes_.size(); ++l)
                sortOrder_[l] = l;
            if (then) {
                std::vector<std::uint64_t> bytes(tags_.size());
                for (std::size_t l = 0; l < lanes_.size(); ++l)
                    bytes[lanes_[l].tag] += added_[l] * (tags_[lanes_[l].tag]->keyLength() + 4u);
                std::stable_sort(sortOrder_.begin(), sortOrder_.end(),
                    [&](std::size_t a, std::size_t b) { return bytes[lanes_[a].tag] > bytes[lanes_[b].tag]; });
            }
            then_ = std::move(then);
            sorting_ = true;
        }
        wake_.notify_all();
    }

    // Waits until tag t's keys are sorted (sorting them here when there are
    // no threads) and what followed is done; its lanes' sources are then
    // ready.
    Status sorted(std::size_t t)
    {
        if (threads_.empty()) {
            for (std::size_t l = 0; l < lanes_.size(); ++l)
                if (lanes_[l].tag == t)
                    if (Status s = finishLane(l, ownScratch_); !s.ok())
                        return s;
            return {};
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return sortedFlags_[t] != 0; });
        return sortFailures_[t];
    }

    // Tag t's tree is written: the sorters of its lanes are no longer needed.
    void release(std::size_t t)
    {
        for (std::size_t l = 0; l < lanes_.size(); ++l)
            if (lanes_[l].tag == t)
                sorters_[l].reset();
    }

private:
    Status firstFailure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Status& s : failures_)
            if (!s.ok())
                return s;
        return {};
    }

    // Sorts lane l's last batch in the scratch of the calling thread.
    Status finishLane(std::size_t l, SortScratch& scratch)
    {
        Status s;
        sorters_[l]->lend(&scratch);
        try {
            s = sorters_[l]->finish();
        } catch (const std::bad_alloc&) {
            s = Status::ioError("not enough memory to build tag " + tags_[lanes_[l].tag]->name());
        }
        sorters_[l]->lend(nullptr);
        return s;
    }

    // Adds the keys of one batch's records to lane l's sorter (sorting in the
    // scratch of the calling thread when a batch of keys is full).
    void fillLane(std::size_t l, const RecordBatch& batch, PackedRecord& record, SortScratch& scratch)
    {
        Status s;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failures_[l].ok())
                return; // a lane that failed takes no more keys
        }
        KeySorter& sorter = *sorters_[l];
        const CdxTag& tag = *tags_[lanes_[l].tag];
        sorter.lend(&scratch);
        try {
            std::uint8_t key[cdx::kMaxKeyLength];
            const char* at = batch.bytes.data();
            std::uint64_t added = 0;
            for (std::uint32_t i = 0; i < batch.count && s.ok(); ++i, at += packing_.recordSize()) {
                record.show(at);
                if (tag.evaluate(record, key)) {
                    s = sorter.add(key, batch.first + i);
                    ++added;
                }
            }
            added_[l] += added; // the lane's own thread alone counts it
        } catch (const std::bad_alloc&) {
            s = Status::ioError("not enough memory to build tag " + tag.name());
        }
        sorter.lend(nullptr);
        if (!s.ok()) {
            std::lock_guard<std::mutex> lock(mutex_);
            failures_[l] = s;
        }
    }

    std::uint64_t leastTaken() const
    {
        std::uint64_t least = handed_;
        for (std::uint64_t n : taken_)
            least = std::min(least, n);
        return least;
    }

    // A lane with batches it has not taken and no thread on it, the one
    // furthest behind; lanes_.size() when there is none.
    std::size_t laneToFill() const
    {
        std::size_t best = lanes_.size();
        for (std::size_t l = 0; l < lanes_.size(); ++l)
            if (!busy_[l] && taken_[l] < handed_ && (best == lanes_.size() || taken_[l] < taken_[best]))
                best = l;
        return best;
    }

    // Every batch handed so far that lane l has not taken (those of its
    // part), the lock held on entry and on return.
    void fillFrom(std::size_t l, std::unique_lock<std::mutex>& lock, PackedRecord& record, SortScratch& scratch)
    {
        busy_[l] = 1;
        const std::uint64_t from = taken_[l], to = handed_;
        lock.unlock();
        for (std::uint64_t b = from; b < to; ++b)
            if (b % lanes_[l].parts == lanes_[l].part)
                fillLane(l, ring_[b % kRing], record, scratch);
        lock.lock();
        taken_[l] = to;
        busy_[l] = 0;
        done_.notify_all();
        if (handed_ > to)
            wake_.notify_one(); // more for this lane meanwhile
    }

    // Sorting: lanes in tag order, so the first trees can be written soon;
    // the lock held on entry and on return.
    void sortLanes(std::unique_lock<std::mutex>& lock, SortScratch& scratch)
    {
        while (nextSort_ < lanes_.size() && !quit_) {
            const std::size_t l = sortOrder_[nextSort_++];
            const std::size_t t = lanes_[l].tag;
            lock.unlock();
            Status s = finishLane(l, scratch);
            lock.lock();
            if (sortFailures_[t].ok())
                sortFailures_[t] = s;
            if (--lanesLeft_[t] > 0)
                continue;
            if (then_ && sortFailures_[t].ok()) {
                lock.unlock();
                s = then_(t);
                lock.lock();
                sortFailures_[t] = s;
            }
            sortedFlags_[t] = 1;
            done_.notify_all();
        }
    }

    void work()
    {
        PackedRecord record(layout_, packing_);
        SortScratch scratch; // this thread's, for all its sorts
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::size_t l = lanes_.size();
            wake_.wait(lock, [&] { return quit_ || sorting_ || (l = laneToFill()) < lanes_.size(); });
            if (quit_)
                return;
            if (l < lanes_.size()) {
                fillFrom(l, lock, record, scratch);
                continue;
            }
            sortLanes(lock, scratch);
            lock.unlock();
            scratch = SortScratch {}; // nothing more to sort: its memory goes back now
            lock.lock();
            wake_.wait(lock, [&] { return quit_; });
            return;
        }
    }

    std::vector<const CdxTag*> tags_;
    const std::vector<Lane>& lanes_;
    std::vector<std::unique_ptr<KeySorter>>& sorters_; // by lane
    SortScratch ownScratch_; // for the sorts of a build without threads
    const RecordLayout& layout_;
    const RecordPacking& packing_;
    std::vector<std::thread> threads_;

    static constexpr std::size_t kRing = 8; // batches in flight
    RecordBatch ring_[kRing];
    std::mutex mutex_;
    std::condition_variable wake_; // threads wait for a batch, the sorting or the end
    std::condition_variable done_; // the caller waits for room, the last batch or a sorted tag
    std::uint64_t handed_ = 0; // batches handed over so far
    std::vector<std::uint64_t> taken_; // by lane: batches it has taken
    std::vector<char> busy_; // by lane: a thread is filling it
    std::vector<Status> failures_; // by lane
    std::vector<std::uint64_t> added_; // by lane: entries added
    std::vector<std::size_t> sortOrder_; // lanes in the order they are sorted
    std::size_t nextSort_ = 0;
    bool sorting_ = false, quit_ = false;
    std::function<Status(std::size_t)> then_;
    std::vector<std::size_t> lanesLeft_; // by tag: lanes not yet sorted
    std::vector<Status> sortFailures_; // by tag
    std::vector<char> sortedFlags_; // by tag
};

// The pages of a file shared out to the trees built at once, each tree
// taking them in chunks of its own from the end of the file (a chunk twice
// the last, up to a limit, so that a small tree wastes few pages) under one
// lock, and writing them at once (File::writeFresh; the file made ready for
// it first). The pages of its last chunk a tree did not use go to the file's
// free list once every tree is built.
class SharedPages {
public:
    explicit SharedPages(cdx::File& file)
        : file_(file)
    {
    }

    // The first write that failed (for the file's thread to record).
    Status failure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

    class Sink final : public cdx::PageSink {
    public:
        explicit Sink(SharedPages& shared)
            : shared_(shared)
        {
        }
        Result<std::uint32_t> allocate() override
        {
            if (next_ == end_) {
                chunk_ = std::min<std::uint32_t>(chunk_ * 2, kLargestChunk);
                std::lock_guard<std::mutex> lock(shared_.mutex_);
                next_ = shared_.file_.appendPages(chunk_);
                end_ = next_ + chunk_ * cdx::kPageSize;
            }
            const std::uint32_t page = next_;
            next_ += cdx::kPageSize;
            return page;
        }
        Status write(std::uint32_t offset, const std::uint8_t* pages, std::size_t length) override
        {
            Status s = shared_.file_.writeFresh(offset, pages, length);
            // Every few megabytes written, the disk starts on them.
            const std::uint64_t before = shared_.written_.fetch_add(length);
            if (s.ok() && (before + length) / kWriteBackEvery != before / kWriteBackEvery)
                shared_.file_.startWriteBack();
            if (!s.ok()) {
                std::lock_guard<std::mutex> lock(shared_.mutex_);
                if (shared_.failure_.ok())
                    shared_.failure_ = s;
            }
            return s;
        }
        // The pages taken but not used, to the free list (on the file's thread).
        Status giveBack()
        {
            for (; next_ < end_; next_ += cdx::kPageSize)
                if (Status s = shared_.file_.freeNode(next_); !s.ok())
                    return s;
            return {};
        }

    private:
        static constexpr std::uint32_t kLargestChunk = 128; // pages
        SharedPages& shared_;
        std::uint32_t chunk_ = 2, next_ = 0, end_ = 0;
    };

private:
    static constexpr std::uint64_t kWriteBackEvery = 32u << 20; // bytes
    cdx::File& file_;
    std::mutex mutex_;
    Status failure_;
    std::atomic<std::uint64_t> written_ { 0 };
};

// Threads for a build (or as many as asked, the caller's among them),
// leaving a processor for the thread that reads the records (and, when tags
// are replaced, writes the trees).
std::size_t crewThreads(std::size_t asked)
{
    if (asked > 0)
        return asked - 1;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>(processors > 1 ? processors - 1 : 1, 8);
}

// The entries of several sorted sources (the lanes of a tag) as one sorted
// stream: by key, then record number. Each entry given stays readable until
// the next call, as its source promises.
class MergedSource final : public cdx::EntrySource {
public:
    MergedSource(std::vector<cdx::EntrySource*> inputs, std::size_t keyLength)
        : inputs_(std::move(inputs))
        , heads_(inputs_.size())
        , keyLength_(keyLength)
    {
    }

    Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
    {
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            if (!heads_[i].read || i == last_)
                if (Status s = advance(i); !s.ok())
                    return s;
        last_ = inputs_.size();
        for (std::size_t i = 0; i < inputs_.size(); ++i)
            if (heads_[i].alive && (last_ == inputs_.size() || less(heads_[i], heads_[last_])))
                last_ = i;
        if (last_ == inputs_.size())
            return false;
        key = heads_[last_].key;
        recno = heads_[last_].recno;
        return true;
    }

private:
    struct Head {
        const std::uint8_t* key = nullptr;
        std::uint32_t recno = 0;
        bool read = false, alive = false;
    };

    Status advance(std::size_t i)
    {
        Head& h = heads_[i];
        if (h.read && !h.alive)
            return {};
        Result<bool> more = inputs_[i]->next(h.key, h.recno);
        if (!more.ok())
            return more.status();
        h.read = true;
        h.alive = more.value();
        return {};
    }

    bool less(const Head& a, const Head& b) const
    {
        const int c = std::memcmp(a.key, b.key, keyLength_);
        return c < 0 || (c == 0 && a.recno < b.recno);
    }

    std::vector<cdx::EntrySource*> inputs_;
    std::vector<Head> heads_;
    std::size_t keyLength_;
    std::size_t last_ = static_cast<std::size_t>(-1); // the input of the entry given last
};

// One build: the steps of CdxIndex::createTags once every definition is
// checked.
class Build {
public:
    Build(CdxIndex& index, std::vector<std::unique_ptr<CdxTag>>& made, const std::vector<cdx::Header>& headers,
        RecordSource& source)
        : index_(index)
        , made_(made)
        , headers_(headers)
        , source_(source)
        , count_(source.recordCount())
    {
    }

    Status run(const std::function<bool(std::uint32_t)>& progress, bool* stopped)
    {
        const RecordPacking packing(index_.layout_, made_);
        const std::uint32_t perBatch
            = static_cast<std::uint32_t>(std::clamp<std::size_t>((1u << 20) / packing.recordSize(), 64, 8192));
        const std::size_t threads = count_ > perBatch ? crewThreads(index_.options_.buildThreads) : 0;
        makeLanes(threads);
        makeSorters();
        FillCrew crew(made_, lanes_, sorters_, index_.layout_, packing, std::min(threads, lanes_.size()));
        Status s = readRecords(crew, packing, perBatch, progress, stopped);
        if (!s.ok())
            return s;
        s = crew.waitForBatches();
        if (!s.ok())
            return s;
        if (crew.threaded() && made_.size() > 1 && !replacesAny())
            return buildTreesAtOnce(crew);
        return buildTreesInTurn(crew);
    }

private:
    // One lane for each tag; with more threads than tags, the tags whose
    // entries are longest (whose keys cost the most to make and sort) are
    // split in parts, one at a time, until there is a lane for each thread.
    void makeLanes(std::size_t threads)
    {
        constexpr std::size_t kMostParts = 4;
        std::vector<std::size_t> parts(made_.size(), 1);
        const auto weight = [&](std::size_t t) {
            return static_cast<double>(made_[t]->keyLength() + 4u) / static_cast<double>(parts[t]);
        };
        for (std::size_t lanes = made_.size(); lanes < threads; ++lanes) {
            std::size_t heaviest = made_.size();
            for (std::size_t t = 0; t < made_.size(); ++t)
                if (parts[t] < kMostParts && (heaviest == made_.size() || weight(t) > weight(heaviest)))
                    heaviest = t;
            if (heaviest == made_.size())
                break;
            ++parts[heaviest];
        }
        for (std::size_t t = 0; t < made_.size(); ++t) {
            keyLengths_.push_back(made_[t]->keyLength());
            for (std::size_t p = 0; p < parts[t]; ++p)
                lanes_.push_back({ t, p, parts[t] });
        }
        merged_.resize(made_.size());
        split_ = lanes_.size() > made_.size();
    }

    // A sorter for each lane, the budget shared in proportion to the size of
    // the entries each lane takes, so every sorter fills up (and spills) at
    // about the same record.
    void makeSorters()
    {
        std::size_t entryBytes = 0;
        for (const auto& tag : made_)
            entryBytes += tag->keyLength() + 4u;
        if (index_.sortArenas_.size() < lanes_.size())
            index_.sortArenas_.resize(lanes_.size());
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            const CdxTag& tag = *made_[lanes_[l].tag];
            const std::size_t share = static_cast<std::size_t>(static_cast<double>(index_.options_.sortBudget)
                * static_cast<double>(tag.keyLength() + 4u) / static_cast<double>(entryBytes)
                / static_cast<double>(lanes_[l].parts));
            sorters_.push_back(std::make_unique<KeySorter>(
                tag.keyLength(), share, folderOf(index_.file_->path()), index_.sortArenas_[l]));
            sorters_.back()->expect(count_ / lanes_[l].parts + 1);
        }
    }

    // Tag t's entries in order, once its lanes are sorted: its one sorter's,
    // or its lanes' merged, each lane's runs merged ahead on a thread of its
    // own. readAhead: the same for a tag of one lane.
    cdx::EntrySource& sourceOf(std::size_t t, bool readAhead)
    {
        std::vector<cdx::EntrySource*> inputs;
        for (std::size_t l = 0; l < lanes_.size(); ++l)
            if (lanes_[l].tag == t)
                inputs.push_back(&sorters_[l]->source(readAhead || lanes_[l].parts > 1));
        if (inputs.size() == 1)
            return *inputs.front();
        merged_[t] = std::make_unique<MergedSource>(std::move(inputs), keyLengths_[t]);
        return *merged_[t];
    }

    // Tag t's tree is written: its sorters go, and their memory unless kept
    // for the next build.
    void release(FillCrew& crew, std::size_t t, bool keepMemory = false)
    {
        merged_[t].reset();
        crew.release(t);
        if (!keepMemory)
            for (std::size_t l = 0; l < lanes_.size(); ++l)
                if (lanes_[l].tag == t)
                    SortArena().swap(index_.sortArenas_[l]);
    }

    // The records are read here, in batches copied once (only the fields the
    // tags read), while the crew turns the batches before into keys; progress
    // runs here too, in record order, and a stop ends the batch at that record.
    Status readRecords(FillCrew& crew, const RecordPacking& packing, std::uint32_t perBatch,
        const std::function<bool(std::uint32_t)>& progress, bool* stopped)
    {
        bool stop = false;
        for (std::uint32_t recno = 1; recno <= count_ && !stop;) {
            RecordBatch& batch = crew.nextBatch();
            batch.first = recno;
            batch.count = 0;
            batch.bytes.resize(static_cast<std::size_t>(perBatch) * packing.recordSize());
            while (batch.count < perBatch && recno <= count_) {
                Result<const RecordAccess*> record = source_.record(recno);
                if (!record.ok())
                    return record.status(); // the crew stops before the batches go
                packing.copy(
                    *record.value(), batch.bytes.data() + static_cast<std::size_t>(batch.count) * packing.recordSize());
                ++batch.count;
                if (progress && !progress(recno)) {
                    if (stopped)
                        *stopped = true;
                    stop = true;
                    break;
                }
                ++recno;
            }
            Status s = crew.hand();
            if (!s.ok())
                return s;
        }
        return {};
    }

    bool replacesAny() const
    {
        for (const auto& tag : made_)
            if (index_.findTag(tag->name()) >= 0)
                return true;
        return false;
    }

    // Gives tag t its place in the file: the place of the tag of that name,
    // which it replaces, or a header of its own at the end of the file, with
    // an entry in the tag directory. The tag joins the index's tags.
    Result<CdxTag*> placeTag(std::size_t t)
    {
        const std::string name = made_[t]->name();
        const int existing = index_.findTag(name);
        std::uint32_t offset = 0;
        Status s;
        if (existing >= 0) {
            // Replace in place: same header, so the tag keeps its place.
            offset = index_.tags_[static_cast<std::size_t>(existing)]->tree().headerOffset();
            s = index_.tags_[static_cast<std::size_t>(existing)]->tree().releasePages();
        } else {
            offset = index_.file_->appendPages(2);
            s = index_.directoryInsert(name, offset);
        }
        if (!s.ok())
            return s;
        made_[t]->tree_ = std::make_unique<cdx::Tree>(*index_.file_, offset, made_[t]->format_);
        CdxTag& tag = *made_[t];
        if (existing >= 0)
            index_.tags_[static_cast<std::size_t>(existing)] = std::move(made_[t]);
        else
            index_.tags_.push_back(std::move(made_[t]));
        ++index_.generation_;
        s = tag.tree().setHeader(headers_[t]);
        if (!s.ok())
            return s;
        return &tag;
    }

    // With threads, and every tag new, the crew sorts each tag's last batch
    // and builds its tree at once, a few tags at a time, each tree in pages
    // of its own; the tags take their places in the file first, in tag
    // order, so that nothing else touches the file meanwhile.
    Status buildTreesAtOnce(FillCrew& crew)
    {
        std::vector<CdxTag*> building;
        for (std::size_t t = 0; t < made_.size(); ++t) {
            Result<CdxTag*> placed = placeTag(t);
            if (!placed.ok())
                return placed.status();
            building.push_back(placed.value());
        }
        if (Status s = index_.file_->readyForFreshWrites(); !s.ok())
            return s;
        SharedPages shared(*index_.file_);
        std::vector<std::unique_ptr<SharedPages::Sink>> sinks;
        for (std::size_t t = 0; t < building.size(); ++t)
            sinks.push_back(std::make_unique<SharedPages::Sink>(shared));
        const std::uint32_t maxRecno = std::max<std::uint32_t>(count_, 1);
        crew.startSorting([&](std::size_t t) {
            Status built = building[t]->tree().buildApart(sourceOf(t, split_), maxRecno, *sinks[t]);
            release(crew, t); // its entries are in the tree now
            return built;
        });
        // Once every tree is built, a failed write fails the file; every
        // tree is finished, a failed one given an empty root, before the
        // first failure is reported (the caller then removes the tags).
        std::vector<Status> built;
        for (std::size_t t = 0; t < building.size(); ++t)
            built.push_back(crew.sorted(t));
        if (Status s = shared.failure(); !s.ok())
            // The file keeps the failure and fails each later write; the copy it returns is not needed.
            (void)index_.file_->fail(s);
        Status first;
        for (std::size_t t = 0; t < building.size(); ++t) {
            Status s = building[t]->tree().finishBuild(built[t]);
            if (first.ok() && !s.ok())
                first = s;
        }
        for (auto& sink : sinks)
            if (Status given = sink->giveBack(); first.ok() && !given.ok())
                first = given;
        return first;
    }

    // Otherwise the tags' last batches are sorted by the crew, a few at a
    // time (each sorter keeps to its own memory and scratch file), while the
    // trees are written here one after another, each as soon as its keys are
    // sorted. Each tag takes its place in the file only now, its header just
    // before its tree, as a build of one tag after another would lay them
    // out; a pass that failed has changed nothing.
    Status buildTreesInTurn(FillCrew& crew)
    {
        crew.startSorting();
        for (std::size_t t = 0; t < made_.size(); ++t) {
            Status s = crew.sorted(t);
            if (!s.ok())
                return s;
            Result<CdxTag*> placed = placeTag(t);
            if (!placed.ok())
                return placed.status();
            s = placed.value()->tree().build(sourceOf(t, true), std::max<std::uint32_t>(count_, 1));
            if (!s.ok())
                return s;
            // Its entries are in the tree now; a build of one tag keeps its
            // memory for the next.
            release(crew, t, made_.size() == 1);
        }
        return {};
    }

    CdxIndex& index_;
    std::vector<std::unique_ptr<CdxTag>>& made_;
    const std::vector<cdx::Header>& headers_;
    RecordSource& source_;
    const std::uint32_t count_;
    std::vector<std::size_t> keyLengths_;
    std::vector<Lane> lanes_;
    bool split_ = false; // some tag has several lanes: the build has processors to spare
    std::vector<std::unique_ptr<KeySorter>> sorters_; // by lane
    std::vector<std::unique_ptr<MergedSource>> merged_; // by tag, while its tree is built
};

} // namespace dbf::tagbuild

namespace dbf {

Status CdxIndex::fillTags(std::vector<std::unique_ptr<CdxTag>>& made, const std::vector<cdx::Header>& headers,
    RecordSource& source, const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    return tagbuild::Build(*this, made, headers, source).run(progress, stopped);
}

} // namespace dbf
