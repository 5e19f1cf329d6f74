// The bounded page cache of a table file (see page_cache.h).
#include "platform/dbf/page_cache.h"

#include <algorithm>
#include <cstring>

namespace dbf {

PageCache::PageCache(std::size_t budgetBytes) : capacity_(std::max<std::size_t>(1, budgetBytes / kPageSize)) { }

std::size_t PageCache::claim(std::uint64_t page)
{
    std::size_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else if (slots_.size() < capacity_) {
        // Not zero-filled: the system gives the memory as pages are first
        // written, so a table read little costs little.
        if (!storage_) storage_.reset(new char[capacity_ * kPageSize]);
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
    if (size == 0) return std::size_t { 0 };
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
        if (scratch_.size() < span) scratch_.resize(span);
        auto n = file.readAt(firstPage * kPageSize, scratch_.data(), span);
        if (!n.ok()) return n.status();
        for (std::uint64_t page = firstPage; page <= lastPage; ++page) {
            const std::size_t from = static_cast<std::size_t>(page - firstPage) * kPageSize;
            if (*n <= from && page != firstPage) break; // past the end of the file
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
        if (found == index_.end()) break; // past the end of the file
        Slot& s = slots_[found->second];
        s.referenced = true;
        const std::size_t within = static_cast<std::size_t>((offset + done) % kPageSize);
        const std::size_t want = std::min(size - done, kPageSize - within);
        const std::size_t have = s.valid > within ? s.valid - within : 0;
        const std::size_t take = std::min(want, have);
        std::memcpy(to + done, bytesOf(found->second) + within, take);
        done += take;
        if (take < want) break; // the end of the file
    }
    return done;
}

void PageCache::written(std::uint64_t offset, const void* data, std::size_t size)
{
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
    index_.clear();
    slots_.clear();
    free_.clear();
    hand_ = 0;
}

} // namespace dbf
