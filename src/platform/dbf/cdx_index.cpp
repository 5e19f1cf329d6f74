// A table's compound index: tag directory, tags, builds and upkeep (see
// cdx_index.h).
#include "platform/dbf/cdx_index.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/key_sorter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace dbf {

namespace {

constexpr cdx::KeyFormat kDirectoryFormat { static_cast<std::uint16_t>(cdx::kTagNameLength), false, ' ' };

std::string folderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string directoryKey(const std::string& name)
{
    std::string key = name;
    key.resize(cdx::kTagNameLength, ' ');
    return key;
}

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

// Threads of a build, for several tags at once. The records come in
// batches, a few of them in flight: each tag takes the batches in order, on
// whichever thread is free (a tag's sorter is used by one thread at a time),
// so a tag busy sorting a full batch of keys lags behind while the others,
// and the reader, go on; a batch's room is used again once every tag has
// taken it. Then the threads sort the tags' last batches in tag order. With
// no threads (a small table, or none could be started) the caller's thread
// does it all. The destructor waits for the threads, so a build that gives
// up half way leaves nothing running.
class FillCrew {
public:
    FillCrew(const std::vector<std::unique_ptr<CdxTag>>& tags, std::vector<std::unique_ptr<KeySorter>>& sorters,
        const RecordLayout& layout, const RecordPacking& packing, std::size_t threads)
        : sorters_(sorters)
        , layout_(layout)
        , packing_(packing)
        , taken_(tags.size())
        , busy_(tags.size())
        , failures_(tags.size())
        , sortFailures_(tags.size())
        , sortedFlags_(tags.size())
    {
        for (const auto& tag : tags)
            tags_.push_back(tag.get());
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

    // The room for the next batch, once every tag has taken the batch that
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
            for (std::size_t t = 0; t < tags_.size(); ++t)
                fillTag(t, ring_[0], record, ownScratch_);
            return firstFailure();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++handed_;
        }
        wake_.notify_all();
        return firstFailure();
    }

    // Waits until every tag has taken every batch; the first failure so far.
    Status waitForBatches()
    {
        if (!threads_.empty()) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return leastTaken() == handed_; });
        }
        return firstFailure();
    }

    bool threaded() const { return !threads_.empty(); }

    // After the last batch: the threads start sorting the tags' last batches,
    // in tag order, each followed by `then` (run on the same thread, for that
    // tag) when one is given.
    void startSorting(std::function<Status(std::size_t)> then = {})
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            then_ = std::move(then);
            sorting_ = true;
        }
        wake_.notify_all();
    }

    // Waits until tag t's keys are sorted (sorting them here when there are
    // no threads) and what followed is done; its sorter's source is then
    // ready.
    Status sorted(std::size_t t)
    {
        if (threads_.empty())
            return finishTag(t, ownScratch_);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return sortedFlags_[t] != 0; });
        return sortFailures_[t];
    }

    // Tag t's tree is written: its sorter is no longer needed.
    void release(std::size_t t) { sorters_[t].reset(); }

private:
    Status firstFailure()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Status& s : failures_)
            if (!s.ok())
                return s;
        return {};
    }

    // Sorts tag t's last batch in the scratch of the calling thread.
    Status finishTag(std::size_t t, SortScratch& scratch)
    {
        Status s;
        sorters_[t]->lend(&scratch);
        try {
            s = sorters_[t]->finish();
        } catch (const std::bad_alloc&) {
            s = Status::ioError("not enough memory to build tag " + tags_[t]->name());
        }
        sorters_[t]->lend(nullptr);
        return s;
    }

    // Adds the keys of one batch's records to tag t's sorter (sorting in the
    // scratch of the calling thread when a batch of keys is full).
    void fillTag(std::size_t t, const RecordBatch& batch, PackedRecord& record, SortScratch& scratch)
    {
        Status s;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failures_[t].ok())
                return; // a tag that failed takes no more keys
        }
        KeySorter& sorter = *sorters_[t];
        sorter.lend(&scratch);
        try {
            const CdxTag& tag = *tags_[t];
            std::uint8_t key[cdx::kMaxKeyLength];
            const char* at = batch.bytes.data();
            for (std::uint32_t i = 0; i < batch.count && s.ok(); ++i, at += packing_.recordSize()) {
                record.show(at);
                if (tag.evaluate(record, key))
                    s = sorter.add(key, batch.first + i);
            }
        } catch (const std::bad_alloc&) {
            s = Status::ioError("not enough memory to build tag " + tags_[t]->name());
        }
        sorter.lend(nullptr);
        if (!s.ok()) {
            std::lock_guard<std::mutex> lock(mutex_);
            failures_[t] = s;
        }
    }

    std::uint64_t leastTaken() const
    {
        std::uint64_t least = handed_;
        for (std::uint64_t n : taken_)
            least = std::min(least, n);
        return least;
    }

    // A tag with batches it has not taken and no thread on it, the one
    // furthest behind; tags_.size() when there is none.
    std::size_t tagToFill() const
    {
        std::size_t best = tags_.size();
        for (std::size_t t = 0; t < tags_.size(); ++t)
            if (!busy_[t] && taken_[t] < handed_ && (best == tags_.size() || taken_[t] < taken_[best]))
                best = t;
        return best;
    }

    void work()
    {
        PackedRecord record(layout_, packing_);
        SortScratch scratch; // this thread's, for all its sorts
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::size_t t = tags_.size();
            wake_.wait(lock, [&] { return quit_ || sorting_ || (t = tagToFill()) < tags_.size(); });
            if (quit_)
                return;
            if (t < tags_.size()) {
                // Every batch handed so far that the tag has not taken.
                busy_[t] = 1;
                const std::uint64_t from = taken_[t], to = handed_;
                lock.unlock();
                for (std::uint64_t b = from; b < to; ++b)
                    fillTag(t, ring_[b % kRing], record, scratch);
                lock.lock();
                taken_[t] = to;
                busy_[t] = 0;
                done_.notify_all();
                if (handed_ > to)
                    wake_.notify_one(); // more for this tag meanwhile
                continue;
            }
            // Sorting: tags in order, so the first trees can be written soon.
            while (nextSort_ < tags_.size() && !quit_) {
                const std::size_t t = nextSort_++;
                lock.unlock();
                Status s = finishTag(t, scratch);
                if (s.ok() && then_)
                    s = then_(t);
                lock.lock();
                sortFailures_[t] = s;
                sortedFlags_[t] = 1;
                done_.notify_all();
            }
            lock.unlock();
            scratch = SortScratch {}; // nothing more to sort: its memory goes back now
            lock.lock();
            wake_.wait(lock, [&] { return quit_; });
            return;
        }
    }

    std::vector<const CdxTag*> tags_;
    std::vector<std::unique_ptr<KeySorter>>& sorters_;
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
    std::vector<std::uint64_t> taken_; // by tag: batches it has taken
    std::vector<char> busy_; // by tag: a thread is filling it
    std::size_t nextSort_ = 0;
    bool sorting_ = false, quit_ = false;
    std::function<Status(std::size_t)> then_;
    std::vector<Status> failures_, sortFailures_;
    std::vector<char> sortedFlags_;
};

// The pages of a file shared out to the trees built at once, each tree
// taking them in chunks of its own from the end of the file (a chunk twice
// the last, up to a limit, so that a small tree wastes few pages) and
// writing them through the same lock. The pages of its last chunk a tree
// did not use go to the file's free list once every tree is built.
class SharedPages {
public:
    explicit SharedPages(cdx::File& file)
        : file_(file)
    {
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
            std::lock_guard<std::mutex> lock(shared_.mutex_);
            return shared_.file_.writeDirect(offset, pages, length);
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
    cdx::File& file_;
    std::mutex mutex_;
};

// Threads for a build of this many tags (or as many as asked, the caller's
// among them): never more than the tags, leaving a processor for the thread
// that reads the records (and, when tags are replaced, writes the trees).
std::size_t crewSize(std::size_t tags, std::size_t asked)
{
    if (asked > 0)
        return std::min(tags, asked - 1);
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>({ tags, processors > 1 ? processors - 1 : 1, 8 });
}

} // namespace

std::string normalTagName(std::string_view name)
{
    std::string out;
    for (char c : name.substr(0, cdx::kTagNameLength))
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// ---- CdxTag ----

bool CdxTag::evaluate(const RecordAccess& record, std::uint8_t* key) const
{
    if (condition_ && !condition_->evalLogical(record))
        return false;
    keyOf(record, key);
    return key_.type() != ValueType::logical;
}

void CdxTag::keyOf(const RecordAccess& record, std::uint8_t* key) const
{
    switch (key_.type()) {
    case ValueType::character:
        keyWriter_.write(record, key); // straight to sort form
        break;
    case ValueType::numeric: {
        const auto bytes = cdx::encodeNumber(key_.evalNumber(record));
        std::memcpy(key, bytes.data(), bytes.size());
        break;
    }
    case ValueType::date: {
        unsigned char date[8];
        keyWriter_.write(record, date);
        const auto bytes = cdx::encodeNumber(cdx::julianDay(reinterpret_cast<const char*>(date)));
        std::memcpy(key, bytes.data(), bytes.size());
        break;
    }
    case ValueType::logical:
        break; // never made: createTag refuses logical keys
    }
}

Result<std::vector<std::uint8_t>> CdxTag::searchKey(const KeyValue& value) const
{
    std::vector<std::uint8_t> out;
    switch (key_.type()) {
    case ValueType::character: {
        if (value.number)
            return Status::invalidArgument("tag " + name_ + " holds text, not numbers");
        const std::size_t n = std::min<std::size_t>(value.text.size(), format_.length);
        out.assign(value.text.begin(), value.text.begin() + static_cast<std::ptrdiff_t>(n));
        if (format_.collated)
            toCollationWeights(out.data(), out.size(), out.data());
        return out;
    }
    case ValueType::numeric: {
        if (!value.number)
            return Status::invalidArgument("tag " + name_ + " holds numbers, not text");
        const auto bytes = cdx::encodeNumber(*value.number);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case ValueType::date: {
        double day = value.number ? *value.number : 0;
        if (!value.number) {
            if (value.text.size() < 8)
                return Status::invalidArgument("a date is sought as YYYYMMDD");
            day = cdx::julianDay(value.text.data());
        }
        const auto bytes = cdx::encodeNumber(day);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case ValueType::logical:
        break;
    }
    return Status::notSupported("tag " + name_ + " has no usable key");
}

// ---- CdxIndex ----

CdxIndex::CdxIndex(std::unique_ptr<cdx::File> file, const RecordLayout& layout, const IndexOptions& options)
    : file_(std::move(file))
    , layout_(layout)
    , options_(options)
{
}

CdxIndex::~CdxIndex() = default; // the file closes itself

Result<std::unique_ptr<CdxIndex>> CdxIndex::open(
    const std::string& path, const RecordLayout& layout, bool writable, const IndexOptions& options)
{
    Result<std::unique_ptr<cdx::File>> file = cdx::File::open(path, writable, options.file);
    if (!file.ok())
        return file.status();
    std::unique_ptr<CdxIndex> index(new CdxIndex(std::move(file.value()), layout, options));
    Status s = index->loadTags();
    if (!s.ok())
        return s;
    return index;
}

Result<std::unique_ptr<CdxIndex>> CdxIndex::create(
    const std::string& path, const RecordLayout& layout, const IndexOptions& options)
{
    Result<std::unique_ptr<cdx::File>> file = cdx::File::create(path, options.file);
    if (!file.ok())
        return file.status();
    std::unique_ptr<CdxIndex> index(new CdxIndex(std::move(file.value()), layout, options));
    Status s = index->loadTags();
    if (!s.ok())
        return s;
    return index;
}

Status CdxIndex::removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return Status::ioError("cannot delete " + path + ": " + std::strerror(errno));
    return {};
}

Status CdxIndex::loadTags()
{
    directory_ = std::make_unique<cdx::Tree>(*file_, 0, kDirectoryFormat);
    Status s = directory_->open();
    if (!s.ok())
        return file_->fail(s);
    if (!(directory_->header().options & cdx::kOptCompound))
        return Status::notSupported(file_->path() + " is not a compound index");
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    s = directory_->verify([&](const std::uint8_t* key, std::uint32_t offset) {
        entries.emplace_back(
            offset, normalTagName(std::string_view(reinterpret_cast<const char*>(key), cdx::kTagNameLength)));
    });
    if (!s.ok())
        return s;
    // Creation order is the order of the tags' headers in the file.
    std::sort(entries.begin(), entries.end());
    tags_.clear();
    for (const auto& [offset, name] : entries) {
        if (offset < cdx::kHeaderSize || offset % cdx::kPageSize != 0)
            return file_->fail(Status::corruption("tag " + name + " has no header"));
        Result<cdx::Header> h = file_->header(offset);
        if (!h.ok())
            return h.status();
        Result<std::unique_ptr<CdxTag>> tag = makeTag(name, offset, h.value(), true);
        if (!tag.ok()) {
            if (tag.status().code() == Status::Code::corruption)
                return tag.status();
            return file_->fail(Status::corruption("tag " + name + ": " + tag.status().message()));
        }
        tags_.push_back(std::move(tag.value()));
    }
    ++generation_;
    return {};
}

Result<std::unique_ptr<CdxTag>> CdxIndex::makeTag(
    const std::string& name, std::uint32_t headerOffset, const cdx::Header& header, bool fromFile) const
{
    auto tag = std::make_unique<CdxTag>();
    tag->name_ = name;
    Result<Expression> key = Expression::parse(header.keyExpression, layout_);
    if (!key.ok())
        return key.status();
    tag->key_ = key.value();
    if (!header.forExpression.empty()) {
        Result<Expression> cond = Expression::parse(header.forExpression, layout_);
        if (!cond.ok())
            return cond.status();
        if (cond->type() != ValueType::logical)
            return Status::invalidArgument(
                "invalid expression '" + header.forExpression + "': a condition must be logical");
        tag->condition_ = cond.value();
    }
    switch (tag->key_.type()) {
    case ValueType::character:
        if (tag->key_.width() < 1 || tag->key_.width() > static_cast<int>(cdx::kMaxKeyLength))
            return Status::invalidArgument("invalid expression '" + header.keyExpression + "': a key of "
                + std::to_string(tag->key_.width()) + " characters (1 to 240 are possible)");
        tag->format_ = { static_cast<std::uint16_t>(tag->key_.width()), true, ' ' };
        tag->keyWriter_ = KeyWriter(tag->key_, collationTable());
        break;
    case ValueType::numeric:
        tag->format_ = { 8, false, 0 };
        break;
    case ValueType::date:
        tag->format_ = { 8, false, 0 };
        tag->keyWriter_ = KeyWriter(tag->key_, nullptr);
        break;
    case ValueType::logical:
        return Status::invalidArgument(
            "invalid expression '" + header.keyExpression + "': a logical value is not a key");
    }
    tag->tree_ = std::make_unique<cdx::Tree>(*file_, headerOffset, tag->format_);
    if (fromFile) {
        Status s = tag->tree_->open();
        if (!s.ok())
            return s;
    }
    return tag;
}

int CdxIndex::findTag(std::string_view name) const
{
    const std::string wanted = normalTagName(name);
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i]->name() == wanted)
            return static_cast<int>(i);
    return -1;
}

Status CdxIndex::directoryInsert(const std::string& name, std::uint32_t headerOffset)
{
    const std::string key = directoryKey(name);
    return directory_->insert(reinterpret_cast<const std::uint8_t*>(key.data()), headerOffset);
}

Status CdxIndex::directoryErase(const std::string& name, std::uint32_t headerOffset)
{
    const std::string key = directoryKey(name);
    Status s = directory_->erase(reinterpret_cast<const std::uint8_t*>(key.data()), headerOffset);
    if (s.code() == Status::Code::notFound)
        return file_->fail(Status::corruption("tag " + name + " missing from the tag directory"));
    return s;
}

Status CdxIndex::fillTags(std::vector<std::unique_ptr<CdxTag>>& made, const std::vector<cdx::Header>& headers,
    RecordSource& source, const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    // The budget is shared in proportion to the size of each tag's entries,
    // so every sorter fills up (and spills) at about the same record.
    std::size_t entryBytes = 0;
    for (const auto& tag : made)
        entryBytes += tag->keyLength() + 4u;
    if (sortArenas_.size() < made.size())
        sortArenas_.resize(made.size());
    const std::uint32_t count = source.recordCount();
    std::vector<std::unique_ptr<KeySorter>> sorters;
    for (std::size_t t = 0; t < made.size(); ++t) {
        const std::size_t share = static_cast<std::size_t>(static_cast<double>(options_.sortBudget)
            * static_cast<double>(made[t]->keyLength() + 4u) / static_cast<double>(entryBytes));
        sorters.push_back(
            std::make_unique<KeySorter>(made[t]->keyLength(), share, folderOf(file_->path()), sortArenas_[t]));
        sorters.back()->expect(count);
    }

    // The records are read here, in batches copied once (only the fields the
    // tags read), while the crew turns the batches before into keys; progress
    // runs here too, in record order, and a stop ends the batch at that record.
    const RecordPacking packing(layout_, made);
    const std::uint32_t perBatch
        = static_cast<std::uint32_t>(std::clamp<std::size_t>((1u << 20) / packing.recordSize(), 64, 8192));
    FillCrew crew(made, sorters, layout_, packing, count > perBatch ? crewSize(made.size(), options_.buildThreads) : 0);
    bool stop = false;
    for (std::uint32_t recno = 1; recno <= count && !stop;) {
        RecordBatch& batch = crew.nextBatch();
        batch.first = recno;
        batch.count = 0;
        batch.bytes.resize(static_cast<std::size_t>(perBatch) * packing.recordSize());
        while (batch.count < perBatch && recno <= count) {
            Result<const RecordAccess*> record = source.record(recno);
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
    Status s = crew.waitForBatches();
    if (!s.ok())
        return s;

    // With threads, and every tag new, the crew sorts each tag's last batch
    // and builds its tree at once, a few tags at a time, each tree in pages
    // of its own; the tags take their places in the file first, in tag
    // order, so that nothing else touches the file meanwhile.
    bool replacing = false;
    for (const auto& tag : made)
        replacing = replacing || findTag(tag->name()) >= 0;
    if (crew.threaded() && made.size() > 1 && !replacing) {
        std::vector<CdxTag*> building;
        for (std::size_t t = 0; t < made.size(); ++t) {
            const std::uint32_t offset = file_->appendPages(2);
            s = directoryInsert(made[t]->name(), offset);
            if (!s.ok())
                return s;
            made[t]->tree_ = std::make_unique<cdx::Tree>(*file_, offset, made[t]->format_);
            building.push_back(made[t].get());
            tags_.push_back(std::move(made[t]));
            ++generation_;
            s = building[t]->tree().setHeader(headers[t]);
            if (!s.ok())
                return s;
        }
        SharedPages shared(*file_);
        std::vector<std::unique_ptr<SharedPages::Sink>> sinks;
        for (std::size_t t = 0; t < building.size(); ++t)
            sinks.push_back(std::make_unique<SharedPages::Sink>(shared));
        const std::uint32_t maxRecno = std::max<std::uint32_t>(count, 1);
        crew.startSorting([&](std::size_t t) {
            Status built = building[t]->tree().buildApart(sorters[t]->source(false), maxRecno, *sinks[t]);
            crew.release(t); // its entries are in the tree now
            SortArena().swap(sortArenas_[t]);
            return built;
        });
        // Every tree is finished, a failed one given an empty root, before
        // the first failure is reported (the caller then removes the tags).
        Status first;
        for (std::size_t t = 0; t < building.size(); ++t) {
            s = building[t]->tree().finishBuild(crew.sorted(t));
            if (first.ok() && !s.ok())
                first = s;
        }
        for (auto& sink : sinks)
            if (Status given = sink->giveBack(); first.ok() && !given.ok())
                first = given;
        return first;
    }

    // Otherwise the tags' last batches are sorted by the crew, a few at a time (each
    // sorter keeps to its own memory and scratch file), while the trees are
    // written here one after another, each as soon as its keys are sorted.
    // Each tag takes its place in the file only now, its header just before
    // its tree, as a build of one tag after another would lay them out; a
    // pass that failed has changed nothing.
    crew.startSorting();
    for (std::size_t t = 0; t < made.size(); ++t) {
        s = crew.sorted(t);
        if (!s.ok())
            return s;
        const std::string name = made[t]->name();
        const int existing = findTag(name);
        std::uint32_t offset = 0;
        if (existing >= 0) {
            // Replace in place: same header, so the tag keeps its place.
            offset = tags_[static_cast<std::size_t>(existing)]->tree().headerOffset();
            s = tags_[static_cast<std::size_t>(existing)]->tree().releasePages();
        } else {
            offset = file_->appendPages(2);
            s = directoryInsert(name, offset);
        }
        if (!s.ok())
            return s;
        made[t]->tree_ = std::make_unique<cdx::Tree>(*file_, offset, made[t]->format_);
        CdxTag& tag = *made[t];
        if (existing >= 0)
            tags_[static_cast<std::size_t>(existing)] = std::move(made[t]);
        else
            tags_.push_back(std::move(made[t]));
        ++generation_;
        s = tag.tree().setHeader(headers[t]);
        if (!s.ok())
            return s;
        s = tag.tree().build(sorters[t]->source(), std::max<std::uint32_t>(count, 1));
        if (!s.ok())
            return s;
        crew.release(t);
        if (made.size() > 1)
            SortArena().swap(sortArenas_[t]); // its entries are in the tree now
    }
    return {};
}

Result<CdxTag*> CdxIndex::createTag(
    const TagSpec& tagSpec, RecordSource& source, const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    Status s = createTags({ tagSpec }, source, progress, stopped);
    if (!s.ok())
        return s;
    return tags_[static_cast<std::size_t>(findTag(tagSpec.name))].get();
}

Status CdxIndex::createTags(const std::vector<TagSpec>& tagSpecs, RecordSource& source,
    const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    if (!file_->failure().ok())
        return file_->failure();
    if (stopped)
        *stopped = false;
    // Check everything first, so that a bad tag definition changes nothing.
    std::vector<std::unique_ptr<CdxTag>> made;
    std::vector<cdx::Header> headers;
    std::vector<std::string> names;
    for (const TagSpec& tagSpec : tagSpecs) {
        const std::string name = normalTagName(tagSpec.name);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            }))
            return Status::invalidArgument("invalid tag name '" + tagSpec.name + "'");
        if (std::find(names.begin(), names.end(), name) != names.end())
            return Status::invalidArgument("tag " + name + " given twice");
        cdx::Header header;
        header.keyExpression = tagSpec.keyExpression;
        header.forExpression = tagSpec.forExpression;
        header.descending = tagSpec.descending;
        header.options = cdx::kOptCompact | cdx::kOptCompound | (tagSpec.forExpression.empty() ? 0 : cdx::kOptFor);
        if (tagSpec.keyExpression.size() > 220 || tagSpec.forExpression.size() > 250)
            return Status::invalidArgument("expression too long for tag " + name);
        Result<std::unique_ptr<CdxTag>> tag = makeTag(name, 0, header, false);
        if (!tag.ok())
            return tag.status();
        header.keyLength = tag.value()->format_.length;
        made.push_back(std::move(tag.value()));
        headers.push_back(header);
        names.push_back(name);
    }

    Status s = fillTags(made, headers, source, progress, stopped);
    if (!s.ok()) {
        // Tags that could not be built are removed rather than left partial.
        if (file_->failure().ok())
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!made[i] && findTag(names[i]) >= 0)
                    (void)deleteTag(names[i]); // best effort: the build's own failure is the one to report
        return s;
    }
    return file_->flush();
}

Status CdxIndex::deleteTag(std::string_view name)
{
    if (!file_->failure().ok())
        return file_->failure();
    const int i = findTag(name);
    if (i < 0)
        return Status::notFound("no tag " + std::string(name) + " in " + file_->path());
    CdxTag& tag = *tags_[static_cast<std::size_t>(i)];
    Status s = directoryErase(tag.name(), tag.tree().headerOffset());
    if (!s.ok())
        return s;
    s = tag.tree().destroy();
    if (!s.ok())
        return s;
    tags_.erase(tags_.begin() + i);
    ++generation_;
    return file_->flush();
}

std::vector<TagSpec> CdxIndex::specs() const
{
    std::vector<TagSpec> out;
    for (const auto& t : tags_)
        out.push_back({ t->name(), t->keyExpression(), t->forExpression(), t->descending() });
    return out;
}

Status CdxIndex::buildCopy(const std::string& path, RecordSource& source) const
{
    Result<std::unique_ptr<CdxIndex>> copy = create(path, layout_, options_);
    if (!copy.ok())
        return copy.status();
    Status s = copy.value()->createTags(specs(), source);
    if (!s.ok())
        return s;
    return copy.value()->close();
}

KeySnapshot CdxIndex::snapshot(const RecordAccess& record) const
{
    KeySnapshot snap;
    snap.generation_ = generation_;
    std::size_t total = 0;
    for (const auto& t : tags_) {
        snap.offsets_.push_back(total);
        total += t->keyLength();
    }
    snap.keys_.resize(total);
    snap.member_.resize(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i)
        snap.member_[i] = tags_[i]->evaluate(record, snap.keys_.data() + snap.offsets_[i]) ? 1 : 0;
    return snap;
}

Status CdxIndex::update(std::uint32_t recno, const KeySnapshot* before, const KeySnapshot& after)
{
    if (!file_->failure().ok())
        return file_->failure();
    if (!sortArenas_.empty())
        std::vector<SortArena>().swap(sortArenas_); // builds are over
    if (after.generation_ != generation_ || (before && before->generation_ != generation_))
        return Status::invalidArgument("the tags changed between the two snapshots of a record");
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        CdxTag& tag = *tags_[i];
        const bool was = before && before->member(i);
        const bool is = after.member(i);
        if (was && is && std::memcmp(before->key(i), after.key(i), tag.keyLength()) == 0)
            continue;
        if (was) {
            Status s = tag.tree().erase(before->key(i), recno);
            if (s.code() == Status::Code::notFound && !tag.unique())
                return file_->fail(
                    Status::corruption("record " + std::to_string(recno) + " is missing from tag " + tag.name()));
            if (!s.ok() && s.code() != Status::Code::notFound)
                return s;
        }
        if (is) {
            if (tag.unique()) {
                // A unique tag keeps the first record of each key only.
                cdx::Cursor c;
                Status s = tag.tree().seek(after.key(i), tag.keyLength(), 0, c);
                if (!s.ok())
                    return s;
                if (c.valid() && std::memcmp(c.key.data(), after.key(i), tag.keyLength()) == 0)
                    continue;
            }
            Status s = tag.tree().insert(after.key(i), recno);
            if (!s.ok())
                return s;
        }
    }
    return {};
}

Status CdxIndex::flush() { return file_->flush(); }

Status CdxIndex::beginChange() { return file_->beginChange(); }

Status CdxIndex::syncChanges() { return file_->syncChanges(); }

Status CdxIndex::endChange() { return file_->endChange(); }

Status CdxIndex::close()
{
    std::vector<SortArena>().swap(sortArenas_);
    return file_->close();
}

} // namespace dbf
