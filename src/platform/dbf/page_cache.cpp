// The bounded page cache of a table file (see page_cache.h).
#include "platform/dbf/page_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dbf {

namespace {

// Room mapped past the end of the file, so that appends go on for a while
// before the file needs mapping again: a quarter of the file, at least 16 MB
// (address space only; nothing is read until it is used).
std::size_t mappingLength(std::uint64_t fileSize)
{
    const std::uint64_t room = std::max<std::uint64_t>(fileSize / 4, std::uint64_t { 16 } << 20);
    const std::uint64_t length
        = (fileSize + room + PageCache::kPageSize - 1) / PageCache::kPageSize * PageCache::kPageSize;
    return static_cast<std::size_t>(std::min<std::uint64_t>(length, SIZE_MAX / 2));
}

} // namespace

ResidentPool::ResidentPool(std::size_t budgetBytes)
    : stretches_(std::max<std::size_t>(2, budgetBytes / PageCache::kStretch))
{
}

const std::shared_ptr<ResidentPool>& ResidentPool::process()
{
    static const std::shared_ptr<ResidentPool> pool = std::make_shared<ResidentPool>(PageCache::kDefaultResidentBudget);
    return pool;
}

std::size_t ResidentPool::budget() const { return stretches_ * PageCache::kStretch; }

std::size_t ResidentPool::residentLength() const
{
    std::lock_guard lock(mutex_);
    return order_.size() * PageCache::kStretch;
}

PageCache::PageCache(std::size_t budgetBytes, bool mapFile, std::size_t mapWindow, std::shared_ptr<ResidentPool> pool)
    : capacity_(std::max<std::size_t>(1, budgetBytes / kPageSize))
    , mapFile_(mapFile)
    , mapWindow_(std::max(kPageSize, mapWindow / kPageSize * kPageSize))
    , pool_(pool ? std::move(pool) : ResidentPool::process())
{
}

PageCache::~PageCache() { unmap(); }

PageCache::PageCache(PageCache&& other) noexcept
    : capacity_(other.capacity_)
    , mapFile_(other.mapFile_)
    , mapWindow_(other.mapWindow_)
    , pool_(other.pool_)
{
    *this = std::move(other);
}

PageCache& PageCache::operator=(PageCache&& other) noexcept
{
    if (this == &other)
        return *this;
    // The pool names caches by address: the mapping is not carried over.
    unmap();
    other.unmap();
    mappedFile_ = -1;
    known_ = 0;
    capacity_ = other.capacity_;
    storage_ = std::move(other.storage_);
    slots_ = std::move(other.slots_);
    index_ = std::move(other.index_);
    free_ = std::move(other.free_);
    hand_ = other.hand_;
    scratch_ = std::move(other.scratch_);
    mapFile_ = other.mapFile_;
    mapWindow_ = other.mapWindow_;
    mapRefused_ = other.mapRefused_;
    pool_ = other.pool_;
    other.index_.clear();
    other.slots_.clear();
    other.free_.clear();
    other.hand_ = 0;
    return *this;
}

std::size_t PageCache::residentLength() const
{
    std::lock_guard lock(pool_->mutex_);
    std::size_t n = 0;
    for (const ResidentPool::Entry& e : pool_->order_)
        n += e.owner == this ? 1 : 0;
    return n * kStretch;
}

void PageCache::unmap()
{
    if (map_.isMapped()) {
        std::lock_guard lock(pool_->mutex_);
        auto& order = pool_->order_;
        order.erase(std::remove_if(
                        order.begin(), order.end(), [this](const ResidentPool::Entry& e) { return e.owner == this; }),
            order.end());
        map_.reset();
    }
    resident_.reset();
    stretchCount_ = 0;
    residentReads_ = 0;
    madeReadable_ = 0;
}

std::size_t PageCache::claim(std::uint64_t page)
{
    std::size_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else if (slots_.size() < capacity_) {
        // Not zero-filled: the system gives the memory as pages are first
        // written, so a table read little costs little.
        if (!storage_)
            storage_.reset(new char[capacity_ * kPageSize]);
        slot = slots_.size();
        slots_.emplace_back();
    } else {
        // The clock: spare each recently read page once.
        while (slots_[hand_].referenced) {
            slots_[hand_].referenced = false;
            hand_ = (hand_ + 1) % slots_.size();
        }
        slot = hand_;
        hand_ = (hand_ + 1) % slots_.size();
        index_.erase(slots_[slot].page);
    }
    slots_[slot] = Slot { page, 0, true };
    index_[page] = slot;
    return slot;
}

void PageCache::drop(std::size_t slot)
{
    index_.erase(slots_[slot].page);
    slots_[slot] = Slot {};
    free_.push_back(slot);
}

Result<std::size_t> PageCache::read(const File& file, std::uint64_t offset, void* out, std::size_t size)
{
    if (size == 0)
        return std::size_t { 0 };
    if (mapFile_ && !mapRefused_) {
        // The common case first: bytes known to be in the file, mapped.
        if (file.identity() == mappedFile_ && offset + size <= known_ && offset + size <= map_.length())
            return readKnown(file, offset, out, size);
        Result<std::size_t> outcome = std::size_t { 0 };
        if (readMapped(file, offset, out, size, outcome))
            return outcome;
    }
    return readPages(file, offset, out, size);
}

bool PageCache::readMapped(
    const File& file, std::uint64_t offset, void* out, std::size_t size, Result<std::size_t>& outcome)
{
    auto fileSize = file.size();
    if (!fileSize.ok()) {
        outcome = fileSize.status();
        return true;
    }
    if (file.identity() != mappedFile_) {
        unmap();
        mappedFile_ = file.identity();
    }
    known_ = *fileSize;
    if (known_ == 0) {
        outcome = std::size_t { 0 };
        return true;
    }
    // Mapped again only when that reaches further: at the window's end the
    // mapping stays as it is and the pages serve what lies beyond.
    const std::size_t length = std::min(mappingLength(known_), mapWindow_);
    if (!map_.isMapped() || (known_ > map_.length() && length > map_.length())) {
        unmap();
        auto mapping = file.mapForReading(length);
        if (!mapping.ok()) {
            // Some file systems cannot map files: the pages serve instead.
            mapRefused_ = true;
            mappedFile_ = -1;
            return false;
        }
        // Nothing of the cache is in the pool now: no other cache reaches
        // the mapping or its array until a stretch of them is.
        map_ = std::move(*mapping);
        stretchCount_ = (map_.length() + kStretch - 1) / kStretch;
        resident_ = std::make_unique<std::atomic<std::uint8_t>[]>(stretchCount_);
        for (std::size_t c = 0; c < stretchCount_; ++c)
            resident_[c].store(0, std::memory_order_relaxed);
    }
    const std::size_t n
        = offset >= known_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, known_ - offset));
    if (offset + n > map_.length())
        return false;
    outcome = n > 0 ? readKnown(file, offset, out, n) : Result<std::size_t>(std::size_t { 0 });
    return true;
}

Result<std::size_t> PageCache::readCold(
    const File& file, std::uint64_t offset, void* out, std::size_t n, std::size_t first, std::size_t last)
{
    // Made readable where the reads scan through the file, or where the
    // whole file fits the budget, once, and again only while the stretches
    // made readable again serve reads enough; otherwise a read far from the
    // one before goes to the file.
    const std::uint64_t fileStretches = (known_ + kStretch - 1) / kStretch;
    const bool worthIt = known_ <= pool_->budget()
        && (madeReadable_ < fileStretches || residentReads_ >= kReadsPerStretch * (madeReadable_ - fileStretches));
    if (!(nearRun_ >= kScanRun || worthIt) || last - first + 1 > pool_->stretches_)
        return file.readAt(offset, out, n);
    makeResident(first, last);
    copyMapped(offset, out, n, first, last);
    return n;
}

void PageCache::makeResident(std::size_t first, std::size_t last)
{
    std::lock_guard lock(pool_->mutex_);
    auto& order = pool_->order_;
    for (std::size_t c = first; c <= last; ++c) {
        if (resident_[c].load(std::memory_order_relaxed))
            continue;
        // The oldest first, but none this read needs (fewer than the budget).
        while (order.size() >= pool_->stretches_) {
            const ResidentPool::Entry old = order.front();
            order.pop_front();
            if (old.owner == this && old.stretch >= first && old.stretch <= last) {
                order.push_back(old);
                continue;
            }
            // The flag first: a copy racing the drop then sees it cleared
            // and gives back what it faulted in again.
            old.owner->resident_[old.stretch].store(0, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            old.owner->map_.release(old.stretch * kStretch, kStretch);
        }
        // Only what the file holds: the mapping reaches past its end. A
        // stretch only partly there is readable too: what the file gains
        // there later is made readable fault by fault.
        const std::uint64_t from = std::uint64_t { c } * kStretch;
        if (from < known_)
            map_.prefault(static_cast<std::size_t>(from),
                static_cast<std::size_t>(std::min<std::uint64_t>(kStretch, known_ - from)));
        resident_[c].store(1, std::memory_order_relaxed);
        order.push_back({ this, c });
        ++madeReadable_;
    }
}

Result<std::size_t> PageCache::readPages(const File& file, std::uint64_t offset, void* out, std::size_t size)
{
    const std::uint64_t firstPage = offset / kPageSize;
    const std::uint64_t lastPage = (offset + size - 1) / kPageSize;
    // Every page wanted, whole as far as the bytes wanted go: copy from the
    // cache. Otherwise read all the pages of the range in one call (a record
    // that straddles two pages costs one read, not two).
    bool whole = true;
    for (std::uint64_t page = firstPage; page <= lastPage && whole; ++page) {
        auto found = index_.find(page);
        const std::uint64_t end = std::min<std::uint64_t>(offset + size, (page + 1) * kPageSize) - page * kPageSize;
        whole = found != index_.end() && slots_[found->second].valid >= end;
    }
    if (!whole) {
        const std::size_t span = static_cast<std::size_t>(lastPage - firstPage + 1) * kPageSize;
        if (scratch_.size() < span)
            scratch_.resize(span);
        auto n = file.readAt(firstPage * kPageSize, scratch_.data(), span);
        if (!n.ok())
            return n.status();
        for (std::uint64_t page = firstPage; page <= lastPage; ++page) {
            const std::size_t from = static_cast<std::size_t>(page - firstPage) * kPageSize;
            if (*n <= from && page != firstPage)
                break; // past the end of the file
            auto found = index_.find(page);
            const std::size_t slot = found != index_.end() ? found->second : claim(page);
            const std::size_t valid = std::min(kPageSize, *n > from ? *n - from : 0);
            std::memcpy(bytesOf(slot), scratch_.data() + from, valid);
            slots_[slot].valid = static_cast<std::uint32_t>(valid);
        }
        // Straight from what was read: keeping one page may have pushed out
        // another of the same range.
        const std::size_t skip = static_cast<std::size_t>(offset - firstPage * kPageSize);
        const std::size_t got = *n > skip ? std::min(size, *n - skip) : 0;
        std::memcpy(out, scratch_.data() + skip, got);
        return got;
    }
    auto* to = static_cast<char*>(out);
    std::size_t done = 0;
    for (std::uint64_t page = firstPage; page <= lastPage; ++page) {
        auto found = index_.find(page);
        if (found == index_.end())
            break; // past the end of the file
        Slot& s = slots_[found->second];
        s.referenced = true;
        const std::size_t within = static_cast<std::size_t>((offset + done) % kPageSize);
        const std::size_t want = std::min(size - done, kPageSize - within);
        const std::size_t have = s.valid > within ? s.valid - within : 0;
        const std::size_t take = std::min(want, have);
        std::memcpy(to + done, bytesOf(found->second) + within, take);
        done += take;
        if (take < want)
            break; // the end of the file
    }
    return done;
}

void PageCache::written(std::uint64_t offset, const void* data, std::size_t size)
{
    // The mapping shows the write by itself; the bytes written exist now.
    if (map_.isMapped())
        known_ = std::max<std::uint64_t>(known_, offset + size);
    if (index_.empty())
        return;
    const auto* from = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        const std::uint64_t page = at / kPageSize;
        const std::size_t within = static_cast<std::size_t>(at % kPageSize);
        const std::size_t n = std::min(size - done, kPageSize - within);
        if (auto found = index_.find(page); found != index_.end()) {
            Slot& s = slots_[found->second];
            if (within > s.valid) {
                drop(found->second); // a gap the cache never saw: read it again when wanted
            } else {
                std::memcpy(bytesOf(found->second) + within, from + done, n);
                s.valid = std::max<std::uint32_t>(s.valid, static_cast<std::uint32_t>(within + n));
            }
        }
        done += n;
    }
}

void PageCache::clear()
{
    unmap();
    mappedFile_ = -1;
    known_ = 0;
    nearRun_ = 0;
    mapRefused_ = false;
    index_.clear();
    slots_.clear();
    free_.clear();
    hand_ = 0;
}

} // namespace dbf
