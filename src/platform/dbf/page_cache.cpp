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

PageCache::PageCache(std::size_t budgetBytes, bool mapFile, std::size_t mapWindow, std::size_t residentBudget)
    : capacity_(std::max<std::size_t>(1, budgetBytes / kPageSize))
    , mapFile_(mapFile)
    , mapWindow_(std::max(kPageSize, mapWindow / kPageSize * kPageSize))
    , residentStretches_(std::max<std::size_t>(2, residentBudget / kStretch))
{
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
        map_.reset();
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
        map_.reset();
        auto mapping = file.mapForReading(length);
        if (!mapping.ok()) {
            // Some file systems cannot map files: the pages serve instead.
            mapRefused_ = true;
            mappedFile_ = -1;
            return false;
        }
        map_ = std::move(*mapping);
        resident_.assign((map_.length() + kStretch - 1) / kStretch, 0);
        residentOrder_.clear();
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
    // whole file fits the budget; a read far from the one before goes to
    // the file.
    const bool scan = nearRun_ >= kScanRun || known_ <= residentStretches_ * kStretch;
    if (!scan || last - first + 1 > residentStretches_)
        return file.readAt(offset, out, n);
    makeResident(first, last);
    std::memcpy(out, map_.data() + offset, n);
    return n;
}

void PageCache::makeResident(std::size_t first, std::size_t last)
{
    for (std::size_t c = first; c <= last; ++c) {
        if (resident_[c])
            continue;
        // The oldest first, but none this read needs (fewer than the budget).
        while (residentOrder_.size() >= residentStretches_) {
            const std::size_t old = residentOrder_.front();
            residentOrder_.pop_front();
            if (old >= first && old <= last) {
                residentOrder_.push_back(old);
                continue;
            }
            map_.release(old * kStretch, kStretch);
            resident_[old] = 0;
        }
        // Only what the file holds: the mapping reaches past its end. A
        // stretch only partly there is readable too: what the file gains
        // there later is made readable fault by fault.
        const std::uint64_t from = std::uint64_t { c } * kStretch;
        if (from < known_)
            map_.prefault(static_cast<std::size_t>(from),
                static_cast<std::size_t>(std::min<std::uint64_t>(kStretch, known_ - from)));
        resident_[c] = 1;
        residentOrder_.push_back(c);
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
    map_.reset();
    mappedFile_ = -1;
    known_ = 0;
    mapRefused_ = false;
    resident_.clear();
    residentOrder_.clear();
    nearRun_ = 0;
    index_.clear();
    slots_.clear();
    free_.clear();
    hand_ = 0;
}

} // namespace dbf
