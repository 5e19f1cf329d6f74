// In-memory sort with spill-over runs and a k-way merge (see key_sorter.h).
#include "platform/dbf/key_sorter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <queue>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace dbf {

namespace {

Status ioError(const std::string& what) { return Status::ioError(what + ": " + std::strerror(errno), errno); }

Status writeAll(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ioError("cannot write the sort scratch file");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Big-endian value of eight bytes from `from` (zeros past n): compares as
// the bytes do.
std::uint64_t bytes8(const std::uint8_t* p, std::size_t from, std::size_t n)
{
    if (from + 8 <= n) {
        std::uint64_t v = 0;
        std::memcpy(&v, p + from, 8);
        return __builtin_bswap64(v); // the engine runs on little-endian machines
    }
    std::uint64_t v = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        v = v << 8 | (i < n ? p[i] : 0);
    return v;
}

constexpr std::size_t kLargePage = 2u << 20;
constexpr std::size_t kMappedFrom = 128u << 10;

std::size_t mappedLength(std::size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

} // namespace

// Blocks of 128 KB or more are mapped on their own, so that freeing one
// gives it back to the system at once whichever thread used it (the C
// library keeps such blocks for itself once it has seen a few freed).
void* allocateSortMemory(std::size_t bytes)
{
    if (bytes < kMappedFrom) {
        if (void* p = std::malloc(std::max<std::size_t>(bytes, 1)))
            return p;
        throw std::bad_alloc();
    }
    const std::size_t length = mappedLength(bytes);
    // A large page must start at a multiple of its size: map a large page
    // more than needed and give back the parts before and after.
    const std::size_t span = length + kLargePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (start > at)
        ::munmap(raw, start - at);
    if (const std::size_t tail = span - (start - at) - length; tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
    // Only advice: without it the memory is the same, in small pages. The
    // last part short of a large page stays in small ones, so the memory
    // used is the memory asked for.
    if (length >= kLargePage)
        ::madvise(reinterpret_cast<void*>(start), length / kLargePage * kLargePage, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void freeSortMemory(void* p, std::size_t bytes)
{
    if (bytes < kMappedFrom)
        std::free(p);
    else if (p)
        ::munmap(p, mappedLength(bytes));
}

class KeySorter::Source final : public cdx::EntrySource {
public:
    explicit Source(KeySorter& s)
        : s_(s)
    {
        if (s_.runs_.empty())
            return;
        // One cursor per run, each reading its run in blocks, and one for
        // the last batch, still in memory.
        const std::size_t block = std::max<std::size_t>(s_.entrySize_, (64 * 1024 / s_.entrySize_) * s_.entrySize_);
        for (const Run& r : s_.runs_)
            cursors_.push_back({ r.offset, r.count, {}, 0, 0, block, false });
        if (!s_.order_.empty())
            cursors_.push_back({ 0, s_.order_.size(), {}, 0, 0, 0, true });
    }

    Result<bool> next(const std::uint8_t*& key, std::uint32_t& recno) override
    {
        if (s_.runs_.empty()) {
            if (pos_ >= s_.order_.size())
                return false;
            // The entries are read out of place: ask for a later one early.
            if (pos_ + 8 < s_.order_.size())
                __builtin_prefetch(s_.arena_.data() + static_cast<std::size_t>(s_.order_[pos_ + 8]) * s_.entrySize_);
            const std::uint8_t* e = s_.arena_.data() + static_cast<std::size_t>(s_.order_[pos_++]) * s_.entrySize_;
            return emit(e, key, recno);
        }
        if (!primed_) {
            primed_ = true;
            for (std::size_t i = 0; i < cursors_.size(); ++i) {
                Result<bool> ok = fill(cursors_[i]);
                if (!ok.ok())
                    return ok.status();
                if (ok.value())
                    heap_.push(i);
            }
        } else if (last_ != kNone) {
            // Advance the cursor that gave the previous entry.
            Cursor& c = cursors_[last_];
            c.at += c.memory ? 1 : s_.entrySize_;
            --c.left;
            Result<bool> ok = fill(c);
            if (!ok.ok())
                return ok.status();
            if (ok.value())
                heap_.push(last_);
            last_ = kNone;
        }
        if (heap_.empty())
            return false;
        last_ = heap_.top();
        heap_.pop();
        return emit(current(cursors_[last_]), key, recno);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Cursor {
        std::uint64_t offset; // next unread byte of the run in the scratch file
        std::uint64_t left; // entries not yet handed out
        std::vector<std::uint8_t> buffer;
        std::size_t at; // current entry: its byte in buffer, or its place in the last batch's order
        std::size_t end; // bytes in buffer
        std::size_t block;
        bool memory; // the last batch, in memory
    };

    const std::uint8_t* current(const Cursor& c) const
    {
        if (c.memory)
            return s_.arena_.data() + static_cast<std::size_t>(s_.order_[c.at]) * s_.entrySize_;
        return c.buffer.data() + c.at;
    }

    Result<bool> emit(const std::uint8_t* e, const std::uint8_t*& key, std::uint32_t& recno)
    {
        key = e;
        const std::uint8_t* r = e + s_.keyLength_;
        recno = static_cast<std::uint32_t>(r[0]) << 24 | static_cast<std::uint32_t>(r[1]) << 16
            | static_cast<std::uint32_t>(r[2]) << 8 | r[3];
        return true;
    }

    // Makes the cursor's current entry readable; false when it is used up.
    Result<bool> fill(Cursor& c)
    {
        if (c.left == 0)
            return false;
        if (c.memory || c.at < c.end)
            return true;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(c.block, c.left * s_.entrySize_));
        c.buffer.resize(want);
        std::size_t done = 0;
        while (done < want) {
            const ssize_t n
                = ::pread(s_.scratch_, c.buffer.data() + done, want - done, static_cast<off_t>(c.offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return ioError("cannot read the sort scratch file");
            done += static_cast<std::size_t>(n);
        }
        c.offset += want;
        c.at = 0;
        c.end = want;
        return true;
    }

    struct Greater {
        const Source* self;
        bool operator()(std::size_t a, std::size_t b) const
        {
            return std::memcmp(self->current(self->cursors_[a]), self->current(self->cursors_[b]), self->s_.entrySize_)
                > 0;
        }
    };

    KeySorter& s_;
    std::size_t pos_ = 0;
    std::vector<Cursor> cursors_;
    std::priority_queue<std::size_t, std::vector<std::size_t>, Greater> heap_ { Greater { this } };
    bool primed_ = false;
    std::size_t last_ = kNone;
};

KeySorter::KeySorter(std::size_t keyLength, std::size_t budget, std::string scratchDir, SortArena& arena)
    : keyLength_(keyLength)
    , entrySize_(keyLength + 4)
    , budget_(std::max<std::size_t>(budget, 64 * 1024))
    , scratchDir_(std::move(scratchDir))
    , arena_(arena)
{
}

KeySorter::~KeySorter()
{
    ahead_.reset(); // its thread may be reading the scratch file
    if (scratch_ >= 0)
        ::close(scratch_);
}

void KeySorter::expect(std::size_t entries)
{
    const std::size_t want = std::min(budget_, entries * entrySize_);
    if (arena_.size() < want)
        arena_.resize(want);
}

Status KeySorter::add(const std::uint8_t* key, std::uint32_t recno)
{
    if (used_ + entrySize_ > budget_) {
        Status s = spill();
        if (!s.ok())
            return s;
    }
    if (arena_.size() < used_ + entrySize_)
        arena_.resize(std::min(budget_, std::max(used_ + entrySize_, arena_.size() * 2)));
    std::uint8_t* e = arena_.data() + used_;
    used_ += entrySize_;
    std::memcpy(e, key, keyLength_);
    e[keyLength_] = static_cast<std::uint8_t>(recno >> 24);
    e[keyLength_ + 1] = static_cast<std::uint8_t>(recno >> 16);
    e[keyLength_ + 2] = static_cast<std::uint8_t>(recno >> 8);
    e[keyLength_ + 3] = static_cast<std::uint8_t>(recno);
    return {};
}

Status KeySorter::sortBatch()
{
    // Entries are sorted through small items that hold 32 bytes of the key
    // beside the entry's index, so most comparisons never touch the entries
    // (a cache miss each). Items whose 32 bytes tie are sorted again on the
    // next 32 bytes, and so on: long keys that share long beginnings (an
    // author's name before the title) cost a few passes over the tied
    // groups, never a full comparison from the first byte.
    const std::size_t n = used_ / entrySize_;
    SortScratch own;
    auto& items = (workspace_ ? *workspace_ : own).items;
    items.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        items[i].index = static_cast<std::uint32_t>(i);
    sortItems(items.data(), items.data() + n, 0);
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order_[i] = items[i].index;
    return {};
}

void KeySorter::sortItems(Item* begin, Item* end, std::size_t offset)
{
    for (Item* it = begin; it != end; ++it) {
        const std::uint8_t* e = arena_.data() + static_cast<std::size_t>(it->index) * entrySize_;
        for (std::size_t k = 0; k < kHeld; ++k)
            it->part[k] = bytes8(e, offset + 8 * k, entrySize_);
    }
    const auto less = [](const Item& a, const Item& b) {
        for (std::size_t k = 0; k < kHeld; ++k)
            if (a.part[k] != b.part[k])
                return a.part[k] < b.part[k];
        return false;
    };
    std::sort(begin, end, less);
    if (offset + 8 * kHeld >= entrySize_)
        return; // the whole entry (record number included) was compared
    for (Item* run = begin; run != end;) {
        Item* runEnd = run + 1;
        while (runEnd != end && !less(*run, *runEnd))
            ++runEnd;
        if (runEnd - run > 1)
            sortItems(run, runEnd, offset + 8 * kHeld);
        run = runEnd;
    }
}

Status KeySorter::spill()
{
    if (scratch_ < 0) {
        std::string pattern = (scratchDir_.empty() ? std::string(".") : scratchDir_) + "/.keysort-XXXXXX";
        scratch_ = ::mkstemp(pattern.data());
        if (scratch_ < 0)
            return ioError("cannot create a sort scratch file in " + scratchDir_);
        ::unlink(pattern.c_str());
    }
    Status s = sortBatch();
    if (!s.ok())
        return s;
    // Written through a small buffer, so a spill never doubles the memory.
    const std::uint64_t start = scratchSize_;
    const std::size_t perWrite = std::max<std::size_t>(1, (1u << 20) / entrySize_);
    SortScratch own;
    SortArena& out = (workspace_ ? *workspace_ : own).out;
    out.resize(perWrite * entrySize_);
    for (std::size_t k = 0; k < order_.size();) {
        const std::size_t n = std::min(perWrite, order_.size() - k);
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(out.data() + i * entrySize_,
                arena_.data() + static_cast<std::size_t>(order_[k + i]) * entrySize_, entrySize_);
        s = writeAll(scratch_, out.data(), n * entrySize_, scratchSize_);
        if (!s.ok())
            return s;
        scratchSize_ += n * entrySize_;
        k += n;
    }
    runs_.push_back({ start, order_.size() });
    used_ = 0;
    order_.clear();
    return {};
}

Status KeySorter::finish()
{
    // The last batch is sorted where it is; with runs it is merged with them
    // from memory, never written out.
    Status s = sortBatch();
    if (!s.ok())
        return s;
    source_ = std::make_unique<Source>(*this);
    return {};
}

cdx::EntrySource& KeySorter::source(bool readAhead)
{
    if (runs_.empty() || !readAhead)
        return *source_; // entries read straight from memory: nothing to take ahead
    if (!ahead_)
        ahead_ = std::make_unique<ReadAhead>(*source_, keyLength_);
    return *ahead_;
}

// ---- ReadAhead ----

ReadAhead::ReadAhead(cdx::EntrySource& inner, std::size_t keyLength)
    : inner_(inner)
    , keyLength_(keyLength)
    , entrySize_(keyLength + 4)
    , perBlock_(std::max<std::size_t>(1, (128u << 10) / (keyLength + 4)))
{
    for (int i = 0; i < 3; ++i)
        spare_.emplace_back();
    try {
        thread_ = std::thread([this] { produce(); });
        started_ = true;
    } catch (const std::system_error&) {
        // No thread: next() fills the blocks itself.
    }
}

ReadAhead::~ReadAhead()
{
    if (!started_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReadAhead::fillBlock(Block& block)
{
    block.bytes.resize(perBlock_ * entrySize_);
    block.count = 0;
    block.last = false;
    block.failure = {};
    try {
        while (block.count < perBlock_) {
            const std::uint8_t* key = nullptr;
            std::uint32_t recno = 0;
            Result<bool> more = inner_.next(key, recno);
            if (!more.ok() || !more.value()) {
                block.last = true;
                if (!more.ok())
                    block.failure = more.status();
                return;
            }
            std::uint8_t* e = block.bytes.data() + block.count * entrySize_;
            std::memcpy(e, key, keyLength_);
            std::memcpy(e + keyLength_, &recno, 4);
            ++block.count;
        }
    } catch (const std::bad_alloc&) {
        block.last = true;
        block.failure = Status::ioError("not enough memory to merge sorted keys");
    }
}

void ReadAhead::produce()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !spare_.empty(); });
        if (quit_)
            return;
        Block block = std::move(spare_.back());
        spare_.pop_back();
        lock.unlock();
        fillBlock(block);
        const bool last = block.last;
        lock.lock();
        ready_.push_back(std::move(block));
        changed_.notify_all();
        if (last)
            return;
    }
}

Result<bool> ReadAhead::next(const std::uint8_t*& key, std::uint32_t& recno)
{
    while (pos_ >= current_.count) {
        if (current_.last) {
            if (!current_.failure.ok())
                return current_.failure;
            return false;
        }
        if (!started_) {
            fillBlock(current_);
        } else {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!current_.bytes.empty())
                spare_.push_back(std::move(current_));
            changed_.notify_all();
            changed_.wait(lock, [this] { return !ready_.empty(); });
            current_ = std::move(ready_.front());
            ready_.pop_front();
        }
        pos_ = 0;
    }
    const std::uint8_t* e = current_.bytes.data() + pos_++ * entrySize_;
    key = e;
    std::memcpy(&recno, e + keyLength_, 4);
    return true;
}

} // namespace dbf
